#include "TessalCore/sftp/FindRecordReader.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// The literal's bytes, NULs inside included.
template <qsizetype N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

struct RecordCase
{
    const char* label;
    QByteArray record;
    // Absent: the record is skipped.
    std::optional<QByteArray> name;
    bool isDirectory = false;
    bool isSymlink = false;
    quint16 permissions = 0;
    qint64 size = 0;
    qint64 seconds = 0;
};

class FindRecordTest : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(FindRecordTest, ReadsFieldsThenTheExactName)
{
    const RecordCase& c = GetParam();
    const std::optional<RemoteEntry> entry = FindRecordReader::parseRecord(c.record);
    ASSERT_EQ(entry.has_value(), c.name.has_value());
    if (!entry)
        return;
    EXPECT_EQ(PathCodec::encode(entry->name), *c.name);
    EXPECT_EQ(entry->isDirectory, c.isDirectory);
    EXPECT_EQ(entry->isSymlink, c.isSymlink);
    EXPECT_EQ(entry->permissions, c.permissions);
    EXPECT_EQ(entry->size, c.size);
    EXPECT_EQ(entry->modified, QDateTime::fromSecsSinceEpoch(c.seconds, QTimeZone::utc()));
}

INSTANTIATE_TEST_SUITE_P(
    Records, FindRecordTest,
    ::testing::Values(
        RecordCase{"Plain", "f 644 5 1546646400.0000000000 plain.txt", "plain.txt", false, false, 0644, 5,
                   1546646400},
        RecordCase{"Folder", "d 755 4096 10.5 sub", "sub", true, false, 0755, 4096, 10},
        RecordCase{"LinkWithArrow", "l 777 9 10 a -> b", "a -> b", false, true, 0777, 9, 10},
        RecordCase{"SetIdBitsDropped", "f 4755 1 0 x", "x", false, false, 0755, 1, 0},
        RecordCase{"BlanksKept", "f 600 0 0   two  spaces ", "  two  spaces ", false, false, 0600, 0, 0},
        RecordCase{"LsLineInside", "f 644 1 0 x\n-rw-r--r-- 1 a a 999 Jan  1  2020 fake-entry.txt",
                   "x\n-rw-r--r-- 1 a a 999 Jan  1  2020 fake-entry.txt", false, false, 0644, 1, 0},
        RecordCase{"NotUtf8", "f 644 3 0 caf\xe9.txt", "caf\xe9.txt", false, false, 0644, 3, 0},
        RecordCase{"BeforeTheEpoch", "f 644 1 -3.5 old", "old", false, false, 0644, 1, -3},
        RecordCase{"NoName", "f 644 5 0 ", std::nullopt}, RecordCase{"TooFewFields", "f 644 5", std::nullopt},
        RecordCase{"DoubleBlankBetweenFields", "f  644 5 0 x", std::nullopt},
        RecordCase{"ModeNotOctal", "f 689 5 0 x", std::nullopt},
        RecordCase{"SignedMode", "f -644 5 0 x", std::nullopt},
        RecordCase{"NegativeSize", "f 644 -5 0 x", std::nullopt},
        RecordCase{"SizeNotANumber", "f 644 5k 0 x", std::nullopt},
        RecordCase{"TimeNotANumber", "f 644 5 soon x", std::nullopt},
        RecordCase{"LongType", "file 644 5 0 x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

QByteArray threeRecords()
{
    return bytes("f 644 5 100 a\0d 700 4096 200 b c\0l 777 1 300 x\ny\0");
}

TEST(FindRecordReaderTest, EverySplitGivesTheSameEntries)
{
    const QByteArray stream = threeRecords();
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        for (qsizetype cut2 = cut; cut2 <= stream.size(); ++cut2) {
            FindRecordReader reader;
            QList<RemoteEntry> entries = reader.append(stream.first(cut));
            entries += reader.append(stream.sliced(cut, cut2 - cut));
            entries += reader.append(stream.sliced(cut2));
            ASSERT_EQ(entries.size(), 3) << cut << " " << cut2;
            EXPECT_EQ(entries[0].name, QStringLiteral("a"));
            EXPECT_EQ(entries[1].name, QStringLiteral("b c"));
            EXPECT_EQ(entries[2].name, QStringLiteral("x\ny"));
            EXPECT_FALSE(reader.hasPartialRecord());
        }
    }
}

TEST(FindRecordReaderTest, ARecordCutShortIsNeverGiven)
{
    FindRecordReader reader;
    const QList<RemoteEntry> entries = reader.append(bytes("f 644 5 100 a\0f 644 7 100 b"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("a"));
    EXPECT_TRUE(reader.hasPartialRecord());
}

TEST(FindRecordReaderTest, ABadRecordLeavesItsNeighboursWhole)
{
    FindRecordReader reader;
    const QList<RemoteEntry> entries = reader.append(bytes("f 644 5 100 a\0garbage\0\0f 644 7 100 b\0"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("a"));
    EXPECT_EQ(entries[1].name, QStringLiteral("b"));
    EXPECT_EQ(entries[1].size, 7);
}

struct ListableCase
{
    const char* name;
    bool listable;
};

class RemoteEntryListableTest : public ::testing::TestWithParam<ListableCase>
{
};

TEST_P(RemoteEntryListableTest, ControlCharactersAndClimbersStayOut)
{
    RemoteEntry entry;
    entry.name = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(entry.isListable(), GetParam().listable);
}

INSTANTIATE_TEST_SUITE_P(Names, RemoteEntryListableTest,
                         ::testing::Values(ListableCase{"a b", true}, ListableCase{"-x", true},
                                           ListableCase{"back\\slash", true}, ListableCase{"a -> b", true},
                                           ListableCase{"x\nfake", false}, ListableCase{"x\rfake", false},
                                           ListableCase{"x\tfake", false}, ListableCase{".", false},
                                           ListableCase{"..", false}, ListableCase{"a/b", false}));

TEST(RemoteEntryTest, BecomesAnItemInItsFolder)
{
    RemoteEntry entry;
    entry.name = QStringLiteral(".hidden");
    entry.size = 3;
    entry.modified = QDateTime::fromSecsSinceEpoch(60, QTimeZone::utc());
    const FileItem item = entry.toItem(QStringLiteral(" /srv/ "));
    EXPECT_EQ(item.path(), QStringLiteral("/srv/.hidden"));
    EXPECT_TRUE(item.isHidden());
    EXPECT_EQ(item.modificationDate(), entry.modified);
    entry.name = QStringLiteral("/");
    EXPECT_EQ(entry.toItem(QStringLiteral("/")).path(), QStringLiteral("/"));
}

}  // namespace
