/*
 * Empties the Trash in throwaway folders and checks what is left on disk and which alerts were
 * shown. The first tests run the whole command with scripted answers and the home Trash as its
 * root. The volume test calls the emptier directly, on roots found through a made-up mount table.
 * The parameterised tests at the end check just that search for roots, against real folders, links
 * and mode bits. Answers have to be scripted before the run, since the command asks during it.
 */
#include "Quillmast/model/tools/EmptyTrashCommand.h"

#include "Quillmast/model/tools/TrashEmptier.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/trash/MountTable.h"
#include "TessalCore/trash/Trash.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsVolume.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hidden and System make dot files and broken links count as leftovers too. A missing folder also
// gives an empty list, so an empty result doesn't prove that the folder still exists.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A mount table holding only the given mount points, so no test looks at
// the machine's real volumes.
MountTable mountsAt(const QStringList& mountPoints)
{
    QByteArray mountinfo;
    // Each point gets a line of its own in the mountinfo format, the first with id 100, the second
    // with 101. The path isn't escaped, so a space in a mount point would shift the fields after
    // it.
    int id = 100;
    for (const QString& point : mountPoints)
        mountinfo
            += QByteArray::number(id++) + " 1 0:99 / " + PathCodec::encode(point) + " rw - tmpfs tmpfs rw\n";
    return MountTable::parse(mountinfo);
}

QString uid()
{
    return QString::number(::getuid());
}

class EmptyTrashCommandTest : public ::testing::Test
{
protected:
    QString trashed(const QString& path) { return Trash::moveToTrash(path).trashPath; }
    QString homeFiles() const { return AppPaths::trashDir() + "/files"; }
    QString homeInfo() const { return AppPaths::trashDir() + "/info"; }
    // The command lives in this coroutine's frame, which is kept across the co_await, so it
    // outlasts its own run. The lambda makes the home Trash the sole root.
    QCoro::Task<> emptyHomeTrash()
    {
        EmptyTrashCommand command(m_prompter, [] { return QStringList{AppPaths::trashDir()}; });
        auto running = command.run();
        co_await running;
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    test::ScriptedPrompter m_prompter;
};

TEST_F(EmptyTrashCommandTest, ErasesFilesFoldersAndLinksWithTheirRecordsButNotALinksTarget)
{
    trashed(m_dir.file("a.txt", "a"));
    m_dir.file("folder/deep/b.txt", "b");
    trashed(m_dir("folder"));
    const QString outside = m_dir.file("outside/kept.txt", "kept");
    // The link goes to the Trash while its target stays outside. An eraser that followed links
    // would delete kept.txt.
    trashed(m_dir.symlink(m_dir("outside"), "link"));
    QFile sizes(AppPaths::trashDir() + "/directorysizes");
    ASSERT_TRUE(sizes.open(QIODevice::WriteOnly));
    sizes.write("4096 1700000000 folder\n");
    sizes.close();
    m_prompter.expect(EmptyTrashCommand::confirmTitle, AlertAnswer::button(0));

    QCoro::waitFor(emptyHomeTrash());

    EXPECT_EQ(entriesOf(homeFiles()), QStringList());
    EXPECT_EQ(entriesOf(homeInfo()), QStringList());
    // size() is 0 for an empty file and for a missing one, so the file may be truncated or
    // removed.
    EXPECT_EQ(QFileInfo(AppPaths::trashDir() + "/directorysizes").size(), 0);
    EXPECT_TRUE(QFile::exists(outside));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    const Alert& asked = m_prompter.asked().first();
    EXPECT_EQ(asked.style, AlertStyle::warning);
    EXPECT_EQ(
        asked.informativeText,
        QStringLiteral("Are you sure you want to permanently erase the items in the Trash? You can\u2019t "
                       "undo this action."));
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Empty Trash", "Cancel"}));
    EXPECT_EQ(asked.parentWindow, nullptr) << "the confirmation is application-modal";
}

TEST_F(EmptyTrashCommandTest, CancelErasesNothing)
{
    trashed(m_dir.file("a.txt", "a"));
    m_prompter.expect(EmptyTrashCommand::confirmTitle, AlertAnswer::button(1));

    QCoro::waitFor(emptyHomeTrash());

    EXPECT_EQ(entriesOf(homeFiles()), QStringList{"a.txt"});
    EXPECT_EQ(entriesOf(homeInfo()), QStringList{"a.txt.trashinfo"});
}

TEST_F(EmptyTrashCommandTest, AnItemThatCannotGoIsToldAndStaysWhileTheRestIsErased)
{
    // Mode bits don't hold root back, so as root the locked folder would be erased after all.
    if (!test::continueUnprivileged())
        return;
    m_dir.file("locked/inner.txt", "x");
    const QString locked = trashed(m_dir("locked"));
    trashed(m_dir.file("free.txt", "y"));
    // Mode 0555 lets the folder be listed but nothing be unlinked from it. It is set after the
    // move because giving a folder a new parent needs write permission on the folder itself. After
    // the run 0755 is restored so that the leftovers can be deleted.
    ASSERT_EQ(::chmod(PathCodec::encode(locked).constData(), 0555), 0);
    m_prompter.expect(EmptyTrashCommand::confirmTitle, AlertAnswer::button(0))
        .expect(EmptyTrashCommand::failureTitle, AlertAnswer::button(0));

    QCoro::waitFor(emptyHomeTrash());

    ::chmod(PathCodec::encode(locked).constData(), 0755);
    // The item that failed keeps its record, while free.txt has lost both file and record: one
    // failure doesn't stop the rest.
    EXPECT_EQ(entriesOf(homeFiles()), QStringList{"locked"});
    EXPECT_EQ(entriesOf(homeInfo()), QStringList{"locked.trashinfo"});
    ASSERT_EQ(m_prompter.asked().size(), 2);
    const Alert& failure = m_prompter.asked().last();
    EXPECT_EQ(failure.title, QStringLiteral("Couldn\u2019t Empty the Trash"));
    // The first letter is left out so that either case matches.
    EXPECT_TRUE(failure.informativeText.contains("ermission denied"))
        << failure.informativeText.toStdString();
    EXPECT_TRUE(failure.informativeText.contains("inner.txt")) << failure.informativeText.toStdString();
    EXPECT_EQ(failure.buttonTitles(), QStringList{"OK"});
}

TEST_F(EmptyTrashCommandTest, TheTrashOfAnotherVolumeIsEmptiedToo)
{
    test::TmpfsVolume volume(m_dir.mkdir("volume"), 4 * 1024 * 1024);
    if (!volume.isUsable())
        return;
    const QString root = volume.path() + "/.Trash-" + uid();
    QDir().mkpath(root + "/files/sub");
    QDir().mkpath(root + "/info");
    QFile(root + "/files/sub").exists();
    QFile record(root + "/info/sub.trashinfo");
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("[Trash Info]\nPath=sub\nDeletionDate=2026-01-01T00:00:00\n");
    record.close();
    trashed(m_dir.file("home.txt", "h"));

    // The home Trash leads the list. home.txt was moved there beforehand, so both roots hold
    // something to erase.
    const QStringList roots = TrashEmptier::trashRootsOfUser(mountsAt({volume.path()}));

    EXPECT_EQ(roots, (QStringList{AppPaths::trashDir(), root}));
    EXPECT_EQ(TrashEmptier::empty(roots), std::nullopt);
    EXPECT_EQ(entriesOf(root + "/files"), QStringList());
    EXPECT_EQ(entriesOf(root + "/info"), QStringList());
    EXPECT_EQ(entriesOf(homeFiles()), QStringList());
}

// How a volume's Trash folder is laid out, and whether it counts as the user's.
struct TrashRootCase
{
    const char* name;
    std::function<void(const QString& top)> make;
    QStringList expected;  // relative to the top folder; "<uid>" stands for the user's id
};

// The umask cuts the modes mkpath() gives, so chmod() sets the exact bits, sticky bit included.
// Parents made on the way don't get the mode, which is why the layouts create .Trash before the
// folder inside it.
void makeFolder(const QString& path, mode_t mode = 0700)
{
    QDir().mkpath(path);
    ::chmod(PathCodec::encode(path).constData(), mode);
}

class TrashRootTest : public ::testing::TestWithParam<TrashRootCase>
{
};

TEST_P(TrashRootTest, OnlyTheUsersOwnRealFoldersCount)
{
    test::ScopedHome home;
    test::TempDir top;
    GetParam().make(top.path());
    QStringList expected;
    // Loops over copies because replace() changes the string in place. With user id 1000 the
    // shared folder's entry ends in .Trash/1000.
    for (QString relative : GetParam().expected)
        expected.append(top.path() + "/" + relative.replace("<uid>", uid()));

    EXPECT_EQ(TrashEmptier::trashRootsOfUser(mountsAt({top.path()})), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TrashRootTest,
    ::testing::Values(TrashRootCase{"None", [](const QString&) {}, {}},
                      TrashRootCase{"Own",
                                    [](const QString& top) { makeFolder(top + "/.Trash-" + uid()); },
                                    {".Trash-<uid>"}},
                      TrashRootCase{"Shared",
                                    [](const QString& top) {
                                        makeFolder(top + "/.Trash", 01777);
                                        makeFolder(top + "/.Trash/" + uid());
                                    },
                                    {".Trash/<uid>"}},
                      TrashRootCase{"SharedWithoutStickyBit",
                                    [](const QString& top) {
                                        // Differs from the Shared layout just in the sticky bit,
                                        // and without it the user's folder inside doesn't count.
                                        makeFolder(top + "/.Trash", 0777);
                                        makeFolder(top + "/.Trash/" + uid());
                                    },
                                    {}},
                      TrashRootCase{"OwnIsALink",
                                    [](const QString& top) {
                                        // The relative target resolves against the link's own
                                        // folder, so the link leads to a real folder of mode 0700.
                                        // Being a link is what rules it out.
                                        makeFolder(top + "/elsewhere");
                                        ::symlink("elsewhere",
                                                  PathCodec::encode(top + "/.Trash-" + uid()).constData());
                                    },
                                    {}},
                      TrashRootCase{"SharedIsALink",
                                    [](const QString& top) {
                                        // Behind the link everything is as in Shared, sticky bit
                                        // and user folder included, so the link alone decides.
                                        makeFolder(top + "/elsewhere", 01777);
                                        makeFolder(top + "/elsewhere/" + uid());
                                        ::symlink("elsewhere",
                                                  PathCodec::encode(top + "/.Trash").constData());
                                    },
                                    {}},
                      TrashRootCase{"Both",
                                    [](const QString& top) {
                                        // The order is checked too: the folder inside the shared
                                        // one comes before the user's own.
                                        makeFolder(top + "/.Trash", 01777);
                                        makeFolder(top + "/.Trash/" + uid());
                                        makeFolder(top + "/.Trash-" + uid());
                                    },
                                    {".Trash/<uid>", ".Trash-<uid>"}}),
    [](const ::testing::TestParamInfo<TrashRootCase>& info) { return std::string(info.param.name); });

}  // namespace
