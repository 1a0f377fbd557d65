#include "Quillmast/model/palette/FolderTreeIndex.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace folderTreeScanTest {

namespace {

// Names of every sort, spread so that some runs of the index are all ASCII
// and others are not: case, accents, letters that lower to ASCII (the
// Kelvin sign) or to two characters (dotted capital I), names that are not
// UTF-8, and digits.
QStringList mixedNames()
{
    const QStringList stems{
        QStringLiteral("Report"),
        QStringLiteral("report-final"),
        QStringLiteral("CAFÉ"),
        QStringLiteral("café au lait"),
        QStringLiteral("\u212Aelvin"),
        QStringLiteral("kelvin"),
        QStringLiteral("\u0130stanbul"),
        QStringLiteral("istanbul"),
        QStringLiteral("ΣΟΦΙΑ"),
        PathCodec::decode(QByteArrayView("caf\xe9-latin1")),
        PathCodec::decode(QByteArrayView("bad\xff\xfe")),
        QStringLiteral("x10.txt"),
        QStringLiteral("X9.TXT"),
    };
    QStringList names;
    for (int i = 0; i < 5000; ++i) {
        // A long stretch of plain names, then everything mixed.
        const QString& stem = i < 1500 ? stems.at(i % 2) : stems.at(i % stems.size());
        names.append(stem + QStringLiteral("-%1").arg(i));
    }
    return names;
}

FolderTree indexOf(const QStringList& names)
{
    std::vector<TreeEntry> entries;
    for (const QString& name : names)
        entries.push_back({name, QStringLiteral("/r/") + name, QString(), false});
    return FolderTree(std::move(entries));
}

// What a query finds by looking at each name in turn.
QStringList plainScan(const QStringList& names, const QString& query)
{
    QStringList prefixed;
    QStringList containing;
    for (const QString& name : names) {
        const qsizetype at = name.toLower().indexOf(query);
        if (at == 0 && prefixed.size() < FolderTreeIndex::matchLimit)
            prefixed.append(name);
        else if (at > 0 && containing.size() < FolderTreeIndex::matchLimit)
            containing.append(name);
        if (prefixed.size() == FolderTreeIndex::matchLimit)
            break;
    }
    return (prefixed + containing).mid(0, FolderTreeIndex::matchLimit);
}

QStringList titles(const QList<QuickOpenItem>& items)
{
    QStringList list;
    for (const QuickOpenItem& item : items)
        list.append(item.title);
    return list;
}

class FolderTreeScanTest : public ::testing::TestWithParam<QString>
{
};

TEST_P(FolderTreeScanTest, FindsWhatAPlainScanFindsInItsOrder)
{
    static const QStringList names = mixedNames();
    static const FolderTree index = indexOf(names);
    const QString& query = GetParam();
    const QStringList expected = plainScan(names, query);
    EXPECT_EQ(titles(FolderTreeIndex::matches(index, query)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, FolderTreeScanTest,
    ::testing::Values(QStringLiteral("report"), QStringLiteral("rt-"), QStringLiteral("-1499"),
                      QStringLiteral("café"), QStringLiteral("é-"), QStringLiteral("kelvin"),
                      QStringLiteral("lvin-"), QStringLiteral("i\u0307stan"), QStringLiteral("stanbul"),
                      QStringLiteral("σοφια"), QStringLiteral("x1"), QStringLiteral(".txt-"),
                      QStringLiteral("bad"), QStringLiteral("-4999"), QStringLiteral("absent"),
                      PathCodec::decode(QByteArrayView("\xe9-lat")).toLower()));

}  // namespace

}  // namespace folderTreeScanTest
