#include "Quillmast/model/columns/ListCellText.h"
#include "Quillmast/model/pane/SortJob.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A pane over names that are not UTF-8: the rows keep the exact bytes for
// every operation, the cells show each such byte as "\xFE", and two names
// that would read alike as U+FFFD keep one order.
namespace {

void writeRaw(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

QByteArrayList encodedNames(const QList<FileItem>& rows)
{
    QByteArrayList names;
    for (const FileItem& row : rows) {
        if (!row.isParentDirectoryEntry())
            names.append(PathCodec::encode(row.name()));
    }
    return names;
}

class PaneExactNamesTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        m_folder = PathCodec::encode(m_listed.path());
        for (const QByteArray& name :
             {QByteArray("x\xfe"), QByteArray("x\xef\xbf\xbd"), QByteArray("latin1-\xe9.txt")})
            writeRaw(m_folder + '/' + name);
        ASSERT_EQ(::mkdir((m_folder + "/sub-\xff").constData(), 0755), 0);
        writeRaw(m_folder + "/sub-\xff/inner-\xe2\x82");
        ASSERT_EQ(::symlink("sub-\xff", (m_folder + "/link-\xe9").constData()), 0);
    }

    test::TempDir m_listed;
    QByteArray m_folder;
};

TEST_F(PaneExactNamesTest, RowsKeepTheBytesAndCellsShowThemVisibly)
{
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), PathCodec::decode(m_folder));
    QCoro::waitFor(pane->refresh());
    ASSERT_FALSE(pane->error()) << pane->error()->errorDescription().toStdString();

    // Folders first; the two names that show alike in one order, whatever
    // order the disk listed them in.
    const QList<FileItem>& rows = pane->filteredItems();
    EXPECT_EQ(encodedNames(rows),
              (QByteArrayList{"link-\xe9", "sub-\xff", "latin1-\xe9.txt", "x\xfe", "x\xef\xbf\xbd"}));

    const ListCellText cells(m_clock);
    QStringList shownNames;
    for (const FileItem& row : rows) {
        if (row.isParentDirectoryEntry())
            continue;
        EXPECT_EQ(PathCodec::encode(row.path()), m_folder + '/' + PathCodec::encode(row.name()));
        const QString shown = cells.text(row, FileColumn::name, {});
        EXPECT_EQ(shown, PathCodec::escapedText(row.name()));
        EXPECT_FALSE(PathCodec::hasEscapedBytes(shown));
        shownNames.append(shown);
    }
    EXPECT_EQ(shownNames,
              (QStringList{QStringLiteral("link-\\xE9"), QStringLiteral("sub-\\xFF"),
                           QStringLiteral("latin1-\\xE9.txt"), QStringLiteral("x\\xFE"),
                           QStringLiteral("x\uFFFD")}));
}

TEST_F(PaneExactNamesTest, EnteringFoldersFollowsTheExactNames)
{
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), PathCodec::decode(m_folder));
    QCoro::waitFor(pane->refresh());

    // The link row leads to the folder it names, resolved on its bytes.
    const QList<FileItem>& rows = pane->filteredItems();
    const auto link = std::find_if(rows.cbegin(), rows.cend(), [](const FileItem& row) {
        return PathCodec::encode(row.name()) == "link-\xe9";
    });
    ASSERT_NE(link, rows.cend());
    QCoro::waitFor(pane->enter(int(link - rows.cbegin())));
    EXPECT_EQ(PathCodec::encode(pane->currentPath()), m_folder + "/sub-\xff");
    ASSERT_FALSE(pane->error()) << pane->error()->errorDescription().toStdString();
    EXPECT_EQ(encodedNames(pane->filteredItems()), QByteArrayList{"inner-\xe2\x82"});
}

// The collation weighs an undecodable byte apart from a real U+FFFD, so
// the two never tie and never swap places between listings.
TEST(SortJobExactNames, NamesThatShowAlikeHaveOneOrderWhateverTheListingOrder)
{
    const FileItem escaped = test::fileItem(PathCodec::decode(QByteArrayView("x\xfe")), 1, false, "/d");
    const FileItem replacement
        = test::fileItem(PathCodec::decode(QByteArrayView("x\xef\xbf\xbd")), 1, false, "/d");
    for (const SortKey key : {SortKey::name, SortKey::size, SortKey::kind}) {
        for (const QList<FileItem>& listed :
             {QList<FileItem>{escaped, replacement}, QList<FileItem>{replacement, escaped}}) {
            SortJob job;
            job.items = listed;
            job.sortKey = key;
            QByteArrayList order;
            for (int index : job.run())
                order.append(PathCodec::encode(job.items.at(index).name()));
            EXPECT_EQ(order, (QByteArrayList{"x\xfe", "x\xef\xbf\xbd"})) << toRaw(key).toStdString();
        }
    }
}

}  // namespace
