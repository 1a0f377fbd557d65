/*
 * Checks which path the viewer is given for a file. A local file is shown where it is, while a
 * file on a server or in an archive is first copied to a folder of its own under a temp root, and
 * the copy is shown. The fixture collects the shown paths and points the temp root at a test
 * folder, so the tests can look at the copies. Files over the size cap and failed reads end in an
 * alert with nothing shown.
 */
#include "Quillmast/model/viewer/FileViewing.h"
#include "Quillmast/model/app/WindowContext.h"

#include "Quillmast/model/opening/PrivateCopy.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <qcoro/qcorotask.h>

namespace {

class FileViewingTest : public ::testing::Test
{
protected:
    FileViewingTest()
        : m_server(std::make_shared<test::FaultyMemoryProvider>())
        , m_viewing({&m_context}, [this](const QString& path) { m_shown.append(path); })
    {
        m_server->addFolder(QStringLiteral("/srv"));
    }

    // Returns the item as the server lists it, so its size and name are those of the moment of
    // listing. Tests change the item or the server afterwards to make the two differ.
    FileItem serverFile(const QString& name, const QByteArray& content)
    {
        m_server->addFile(QStringLiteral("/srv/") + name, content);
        return m_server->stat(QStringLiteral("/srv/") + name);
    }
    void view(const FileItem& item, std::shared_ptr<TessalProvider> provider)
    {
        QCoro::waitFor(m_viewing.view(item, std::move(provider)));
    }
    // Lists one folder for each copy still there. The list is also empty when the parent folder
    // was never made.
    QStringList viewCopies() const
    {
        return QDir(m_root(QStringLiteral("Quillmast-View"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    test::TempDir m_root;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .tempRoot = [this] { return m_root.path(); }};
    std::shared_ptr<test::FaultyMemoryProvider> m_server;
    QStringList m_shown;
    // Declared last, because it is given a pointer to the context and a callback that appends to
    // the shown paths.
    FileViewing m_viewing;
};

TEST_F(FileViewingTest, ALocalFileIsViewedInPlace)
{
    // Separate from the temp root, so the file's own path cannot pass for a copy.
    test::TempDir folder;
    FileItem item;
    item.setPath(folder.file(QStringLiteral("notes.txt"), "hello"));
    item.setName(QStringLiteral("notes.txt"));
    view(item, std::make_shared<LocalProvider>(QStringLiteral("/")));
    EXPECT_EQ(m_shown, QStringList{item.path()});
    EXPECT_TRUE(viewCopies().isEmpty());
}

TEST_F(FileViewingTest, AServersFileIsViewedAsAPrivateCopy)
{
    view(serverFile(QStringLiteral("log.txt"), "remote text"), m_server);
    ASSERT_EQ(m_shown.size(), 1);
    // Just the start and the end are compared, as the folder between them is not known to the
    // test.
    EXPECT_TRUE(m_shown[0].startsWith(m_root(QStringLiteral("Quillmast-View/"))));
    EXPECT_TRUE(m_shown[0].endsWith(QStringLiteral("/log.txt")));
    QFile copy(m_shown[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "remote text");
}

TEST_F(FileViewingTest, AnArchiveMemberIsViewedAsAPrivateCopy)
{
    const QString zip = m_root(QStringLiteral("pack.zip"));
    test::writeArchive(zip, QStringLiteral("zip"), {{"docs/readme.md", "# inside"}});
    auto archive = std::make_shared<ZIPProvider>(zip);
    // Has to be connected before the member can be looked up.
    archive->connect();
    view(archive->stat(QStringLiteral("/docs/readme.md")), archive);
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown[0].startsWith(m_root(QStringLiteral("Quillmast-View/"))));
    EXPECT_TRUE(m_shown[0].endsWith(QStringLiteral("/readme.md")));
    QFile copy(m_shown[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "# inside");
}

TEST_F(FileViewingTest, TheCapAppliesToTheListedSize)
{
    FileItem item = serverFile(QStringLiteral("big.iso"), "small really");
    // The content is 12 bytes, so just the listed size can trigger the cap. A size equal to the
    // cap is still allowed.
    item.setSize(PrivateCopy::sizeCap);
    view(item, m_server);
    EXPECT_EQ(m_shown.size(), 1);

    // One byte more is refused before a download, and the count of shown files stays at one.
    item.setSize(PrivateCopy::sizeCap + 1);
    m_prompter.expect(QStringLiteral("File Too Large to View"), AlertAnswer::button(0));
    view(item, m_server);
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_EQ(
        m_prompter.asked().last().informativeText,
        QStringLiteral("The viewer downloads files from archives and servers up to 209.7 MB. Copy the file "
                       "to a local folder to view it."));
}

TEST_F(FileViewingTest, AFailedReadIsShownAndLeavesNoFolder)
{
    const FileItem item = serverFile(QStringLiteral("gone.txt"), "x");
    // Removed after it was listed, so the item looks fine and the failure comes with the read.
    m_server->rm(QStringLiteral("/srv/gone.txt"), false);
    m_prompter.expect(QStringLiteral("Couldn't Open in Viewer"), AlertAnswer::button(0));
    view(item, m_server);
    EXPECT_TRUE(
        m_prompter.asked().last().informativeText.startsWith(QStringLiteral("Failed to read 'gone.txt': ")));
    // The folder meant for the copy must not stay behind when the copy fails.
    EXPECT_TRUE(viewCopies().isEmpty());
    EXPECT_TRUE(m_shown.isEmpty());
}

}  // namespace
