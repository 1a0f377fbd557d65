/*
 * Checks how a file is opened with the default or a chosen application. A local file is passed on
 * in place, while a server's file is first written to a private read-only copy under
 * Quillmast-Open in the temporary root. FileOpener returns the path it handed over, or nullopt
 * after showing an alert. The tests compare that result with the recorded desktop calls, the
 * scripted alerts and the copy folders left on disk.
 */
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/app/WindowContext.h"

#include "Quillmast/model/opening/PrivateCopy.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/opening/RecordingDesktopOpener.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

namespace {

class FileOpenerTest : public ::testing::Test
{
protected:
    // The opener keeps the address of m_context, which is why the context is declared before it.
    FileOpenerTest()
        : m_server(std::make_shared<test::FaultyMemoryProvider>())
        , m_opener({&m_context})
    {
        m_server->addFolder(QStringLiteral("/srv"));
    }

    // Goes through stat so that the item carries the size and details a real listing would. Tests
    // then alter the item or the server to make the two disagree.
    FileItem serverFile(const QString& name, const QByteArray& content)
    {
        m_server->addFile(QStringLiteral("/srv/") + name, content);
        return m_server->stat(QStringLiteral("/srv/") + name);
    }
    // Runs the coroutine to its end, so alerts and desktop calls can be checked right after it
    // returns.
    std::optional<QString> open(const FileItem& item, std::shared_ptr<TessalProvider> provider)
    {
        return QCoro::waitFor(m_opener.openFileWithDefaultApp(item, std::move(provider)));
    }
    // Counts the per-copy folders, not the files in them. A base folder that was never created
    // gives an empty list, so this also works when nothing was copied.
    QStringList openCopies() const
    {
        return QDir(m_root(QStringLiteral("Quillmast-Open"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    test::TempDir m_root;
    test::RecordingDesktopOpener m_desktop;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{
        .prompter = &m_prompter, .desktop = &m_desktop, .tempRoot = [this] { return m_root.path(); }};
    std::shared_ptr<test::FaultyMemoryProvider> m_server;
    FileOpener m_opener;
};

TEST_F(FileOpenerTest, AServersFileOpensAsAReadOnlyPrivateCopy)
{
    const FileItem item = serverFile(QStringLiteral("notes.md"), "# notes");
    const std::optional<QString> first = open(item, m_server);
    const std::optional<QString> second = open(item, m_server);

    ASSERT_TRUE(first && second);
    // Opening the same item twice gives two separate copies, so the second can't disturb a file
    // that an application still has open.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(openCopies().size(), 2);
    EXPECT_TRUE(first->startsWith(m_root(QStringLiteral("Quillmast-Open/"))));
    EXPECT_TRUE(first->endsWith(QStringLiteral("/notes.md")));
    struct stat info;
    ASSERT_EQ(stat(PathCodec::encode(*first).constData(), &info), 0);
    // The mask drops the file type bits: a regular file's 0100444 becomes 0444. Nobody has write
    // permission, which tells the user's application that changes here won't reach the server.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    ASSERT_EQ(m_desktop.calls().size(), 2);
    EXPECT_EQ(m_desktop.calls().at(0).what, QStringLiteral("default"));
    EXPECT_EQ(m_desktop.calls().at(0).path, *first);
}

TEST_F(FileOpenerTest, ALocalFileOpensInPlaceAndNeverRuns)
{
    test::TempDir folder;
    const QString script = folder.file(QStringLiteral("run me.sh"), "#!/bin/sh\ntouch ran\n");
    // The execute bit makes this a file that could be run; the recorded call must still be
    // "default" and not a program start.
    chmod(PathCodec::encode(script).constData(), 0755);
    FileItem item;
    item.setPath(script);
    item.setName(QStringLiteral("run me.sh"));
    EXPECT_EQ(open(item, std::make_shared<LocalProvider>(QStringLiteral("/"))), script);
    ASSERT_EQ(m_desktop.calls().size(), 1);
    EXPECT_EQ(m_desktop.calls().at(0).what, QStringLiteral("default"));
    EXPECT_TRUE(openCopies().isEmpty());
}

TEST_F(FileOpenerTest, TheCapAppliesToTheListedSizeBeforeAnyRead)
{
    FileItem item = serverFile(QStringLiteral("huge.iso"), "small really");
    // The content is just 12 bytes, so only the listed size can cause the refusal. A size equal to
    // the cap passes, and one byte more is turned down.
    item.setSize(PrivateCopy::sizeCap);
    EXPECT_TRUE(open(item, m_server));

    item.setSize(PrivateCopy::sizeCap + 1);
    m_prompter.expect(QStringLiteral("File Too Large to Open"), AlertAnswer::button(0));
    EXPECT_EQ(open(item, m_server), std::nullopt);
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              QStringLiteral(
                  "Files from archives and servers open as a temporary copy, up to 209.7 MB. Copy the file "
                  "to a local folder to open it."));
    // The one folder belongs to the first, accepted open; the refused one added nothing.
    EXPECT_EQ(openCopies().size(), 1);
}

TEST_F(FileOpenerTest, AFailedReadIsShownAndLeavesNoFolder)
{
    FileItem item = serverFile(QStringLiteral("gone.txt"), "x");
    // Removed after the item was taken, so the item looks valid and the failure comes from the
    // read itself.
    m_server->rm(QStringLiteral("/srv/gone.txt"), false);
    m_prompter.expect(QStringLiteral("Couldn't Open File"), AlertAnswer::button(0));
    EXPECT_EQ(open(item, m_server), std::nullopt);
    EXPECT_TRUE(
        m_prompter.asked().last().informativeText.startsWith(QStringLiteral("Failed to read 'gone.txt': ")));
    // The folder made for the copy has to go again when the read fails, or failed attempts would
    // pile up.
    EXPECT_TRUE(openCopies().isEmpty());
    EXPECT_TRUE(m_desktop.calls().isEmpty());
}

TEST_F(FileOpenerTest, AFileTheDesktopCannotOpenIsShown)
{
    // The literal is split because E is a hexadecimal digit: written as one string, the escape
    // \x7f would swallow it.
    const FileItem item = serverFile(QStringLiteral("tool"),
                                     "\x7f"
                                     "ELF");
    m_desktop.failWith(QStringLiteral("No application is set to open \u201Ctool\u201D."));
    m_prompter.expect(QStringLiteral("Couldn't Open File"), AlertAnswer::button(0));
    EXPECT_EQ(open(item, m_server), std::nullopt);
    // The desktop's own message reaches the user word for word, without the prefix that a failed
    // read gets.
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              QStringLiteral("No application is set to open \u201Ctool\u201D."));
}

}  // namespace

namespace {

// Open With hands the chosen application the same file Open would: the
// local file itself, or a server's file as a private copy, never a local
// file that merely has the server path.
TEST_F(FileOpenerTest, OpenWithGivesTheChosenApplicationTheLocalFileOrThePrivateCopy)
{
    test::TempDir folder;
    const QString local = folder.file(QStringLiteral("plan one.txt"), "plan");
    FileItem localItem;
    localItem.setPath(local);
    localItem.setName(QStringLiteral("plan one.txt"));
    // Both items have the same name but different folders and content, so the paths recorded below
    // tell which of the two was handed over.
    const FileItem remote = serverFile(QStringLiteral("plan one.txt"), "remote plan");

    EXPECT_EQ(QCoro::waitFor(m_opener.openFileWithApp(localItem,
                                                      std::make_shared<LocalProvider>(QStringLiteral("/")),
                                                      QStringLiteral("writer.desktop"))),
              local);
    const std::optional<QString> copy
        = QCoro::waitFor(m_opener.openFileWithApp(remote, m_server, QStringLiteral("viewer.desktop")));

    // The copy's path is random, so it is checked by its folder here and then compared with what
    // the desktop received.
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->startsWith(m_root(QStringLiteral("Quillmast-Open/"))));
    ASSERT_EQ(m_desktop.calls().size(), 2);
    EXPECT_EQ(m_desktop.calls().at(0).what, QStringLiteral("app:writer.desktop"));
    EXPECT_EQ(m_desktop.calls().at(0).path, local);
    EXPECT_EQ(m_desktop.calls().at(1).what, QStringLiteral("app:viewer.desktop"));
    EXPECT_EQ(m_desktop.calls().at(1).path, *copy);
}

}  // namespace
