/*
 * Opens archives in a file pane and checks what the user meets: the provider that reads them, the
 * names listed, the alerts shown and where going up leads. Most archives are packed by real
 * command line tools into the fixture's home, and the pane is listed again so that the new file
 * can be opened by name. Alerts are scripted: a test queues the expected titles with their answers
 * before it opens anything, then looks at what was asked. Opening is a coroutine that the helpers
 * run to its end, except where a test cancels it midway or starts it through the command registry.
 */
#include "Quillmast/model/items/ArchiveBrowsing.h"

#include "Quillmast/model/archives/ArchiveLoadingIndicator.h"
#include "Quillmast/model/pane/ArchiveFrame.h"
#include "TessalCore/archive/ArchiveProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include "TessalCore/core/ProviderTraits.h"
#include "tests/support/ProcessEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// Stands in for the overlay and keeps what a test needs afterwards. The messages stay in shown
// after hiding, so a finished opening can still be checked for having announced itself.
class RecordingLoading : public ArchiveLoadingIndicator
{
public:
    void showLoading(const QString& message) override
    {
        shown.append(message);
        visible = true;
    }
    void hideLoading() override
    {
        visible = false;
        cancel = {};
    }
    void setCancelAction(std::function<void()> action) override { cancel = std::move(action); }

    QStringList shown;
    bool visible = false;
    // Empty until an opening offers a way to stop it, so testing it tells whether Cancel would do
    // anything yet.
    std::function<void()> cancel;
};

// Button 0 is "OK" and button 1 is "Cancel" in the password prompt, so this confirms it with the
// given text.
AlertAnswer typed(const QString& password)
{
    return AlertAnswer::button(0, false, password);
}

class ArchiveBrowsingTest : public test::PaneToolsFixture
{
protected:
    // Needed by the test that opens an archive through the command registry; the others call
    // m_browsing directly.
    ArchiveBrowsingTest() { m_browsing.registerOn(m_registry); }

    // Packs "inner.txt" and "docs/a.txt" with the tool into name at home, and lists home again.
    QString pack(const QString& name, const QString& program, const QStringList& arguments)
    {
        // The tool runs in this folder, so the members get relative names such as "docs/a.txt".
        // The folder goes when pack() returns; only the archive at home stays.
        test::TempDir source;
        source.file("inner.txt", "inner");
        source.file("docs/a.txt", "a");
        EXPECT_EQ(
            test::runTool(program, arguments + QStringList{home(name), "inner.txt", "docs"}, source.path()),
            0);
        relist();
        return home(name);
    }
    // item() finds a file through the pane's listing, so an archive written after the last listing
    // needs this first.
    void relist() { QCoro::waitFor(pane().refresh()); }
    // The name must already be listed, since at() has no answer for a row that does not exist.
    FileItem item(const QString& name) { return pane().filteredItems().at(rowOf(pane(), name)); }
    // Returns only when the opening is over, prompts included, so the answers must be queued
    // before the call.
    void open(const QString& name) { QCoro::waitFor(m_browsing.openArchive(item(name))); }
    QStringList names()
    {
        // Sorted, so that the expected lists do not depend on the order the pane uses.
        QStringList listed;
        for (const FileItem& entry : pane().items())
            listed.append(entry.name());
        listed.sort();
        return listed;
    }
    QStringList titlesAsked() const
    {
        QStringList titles;
        for (const Alert& alert : m_prompter.asked())
            titles.append(alert.title);
        return titles;
    }

    // Declared before m_browsing, which holds a pointer to it: members are destroyed in reverse
    // order, so the indicator outlives its user.
    RecordingLoading m_loading;
    ArchiveBrowsing m_browsing{*m_window, {&m_context, &m_loading}};
};

struct ReaderCase
{
    const char* name;
    const char* program;
    // pack() puts the archive's path right after these, so the last one must be the option that
    // takes it, as "-czf" does. For zip, whose first plain argument is the archive, flags alone
    // will do.
    std::vector<const char*> arguments;
    const char* scheme;
};

class ArchiveReaderTest : public ArchiveBrowsingTest, public ::testing::WithParamInterface<ReaderCase>
{
};

TEST_P(ArchiveReaderTest, OpensThroughTheProviderItsNameChoosesAndUpLeavesItSelected)
{
    QStringList arguments;
    for (const char* argument : GetParam().arguments)
        arguments.append(QString::fromUtf8(argument));
    const QString name = QString::fromUtf8(GetParam().name);
    pack(name, QString::fromUtf8(GetParam().program), arguments);

    open(name);

    EXPECT_EQ(pane().provider()->scheme(), QString::fromUtf8(GetParam().scheme));
    EXPECT_EQ(pane().currentPath(), "/");
    EXPECT_EQ(names(), QStringList({"docs", "inner.txt"}));
    // One message and no more: the overlay appears once for each opening and is gone when the pane
    // shows the archive.
    EXPECT_EQ(m_loading.shown, QStringList{"Opening " + name + "..."});
    EXPECT_FALSE(m_loading.visible);
    // The pane is at the archive's root, so one step up leaves the archive for the folder that
    // holds it.
    QCoro::waitFor(pane().goUp());
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_EQ(pane().currentPath(), m_home.path());
    EXPECT_EQ(pane().cursorItem()->name(), name);
}

// The name alone varies within a kind: "app.ipa" and "lib.jar" are plain ZIP files under other
// extensions, and a 7z without a password is read by the "tar" provider.
INSTANTIATE_TEST_SUITE_P(
    Names, ArchiveReaderTest,
    ::testing::Values(ReaderCase{"data.tar.gz", "/usr/bin/bsdtar", {"-czf"}, "tar"},
                      ReaderCase{"data.tgz", "/usr/bin/bsdtar", {"-czf"}, "tar"},
                      ReaderCase{"data.7z", "/usr/bin/bsdtar", {"--format", "7zip", "-cf"}, "tar"},
                      ReaderCase{"app.ipa", "/usr/bin/zip", {"-q", "-r"}, "zip"},
                      ReaderCase{"lib.jar", "/usr/bin/zip", {"-q", "-r"}, "zip"}),
    [](const auto& info) {
        // Test names may not contain dots, so "data.tar.gz" becomes "data_tar_gz".
        QString name = QString::fromUtf8(info.param.name);
        return name.replace('.', '_').toStdString();
    });

// Cancel on the overlay while a tool lists the archive: a 7z that never
// answers stands for a slow one.
TEST_F(ArchiveBrowsingTest, CancelWhileOpeningEndsTheReadingToolAndLeavesThePaneAsItWas)
{
    test::TempDir toolFolder;
    // With exec, sleep takes over the shell's process instead of becoming its child. Ending that
    // one process then ends the tool, and no sleep is left running by itself.
    toolFolder.file("7z", "#!/bin/sh\nexec sleep 600\n");
    ASSERT_EQ(::chmod(QFile::encodeName(toolFolder("7z")).constData(), 0755), 0);
    ArchiveTools slowTools;
    // The only folder searched, so the script is found in place of an installed 7z.
    slowTools.searchFolders = {toolFolder.path()};
    ArchiveBrowsing browsing{*m_window, {&m_context, &m_loading, slowTools}};
    QFile archive(home("slow.7z"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write("7z");
    archive.close();
    relist();
    const QString before = pane().currentPath();
    // Processes of earlier tests or of the pane are not the archive's tools.
    const QList<int> earlier = test::childProcesses();
    // Not waited for yet: the opening has to be still under way when Cancel is pressed. The event
    // loop run by qWaitFor carries it forward.
    auto opening = browsing.openArchive(item("slow.7z"));
    QList<int> tools;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tools = test::childProcesses();
            tools.removeIf([&](int pid) { return earlier.contains(pid); });
            // Both are needed. Without a running tool there would be nothing to end, and without
            // an action there would be nothing to call.
            return !tools.isEmpty() && m_loading.cancel;
        },
        60000));

    m_loading.cancel();
    // The overlay must go at once, before the coroutine below has finished.
    EXPECT_FALSE(m_loading.visible);
    // The coroutine works with the local browsing object, so it must be over before the test ends.
    QCoro::waitFor(std::move(opening));

    for (const int pid : tools) {
        EXPECT_TRUE(test::endsWithinPatience(pid)) << pid;
        // An ended child stays listed until the event loop has reaped it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !test::childProcesses().contains(pid); }, 60000)) << pid;
    }
    EXPECT_EQ(pane().currentPath(), before);
    EXPECT_TRUE(ProviderTraits::of(pane().provider().get()).isLocalDisk);
    EXPECT_GE(rowOf(pane(), "slow.7z"), 0);
    // The user asked for the stop, so it is not reported as a failure.
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_FALSE(m_loading.visible);
}

TEST_F(ArchiveBrowsingTest, ARarOpensThroughTheRarProvider)
{
    test::writeArchive(home("set.rar"), "rar4", {{"inner.txt", "inner"}});
    relist();

    open("set.rar");

    EXPECT_EQ(pane().provider()->scheme(), "rar");
    EXPECT_EQ(names(), QStringList{"inner.txt"});
}

TEST_F(ArchiveBrowsingTest, ASingleCompressedFileIsNotBrowsedAndAFolderNamedLikeAnArchiveIsLeftAlone)
{
    QDir(m_home.path()).mkdir("x.zip");
    QFile report(home("report.gz"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.close();
    relist();
    m_prompter.expect("Archive Browsing Not Supported", AlertAnswer::button(0));

    // The folder must be passed over without a word: the single alert counted below belongs to
    // "report.gz", and the empty list of messages shows that neither item got as far as being
    // opened.
    open("x.zip");
    open("report.gz");

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked().first().informativeText.startsWith(
        "GZ archives can be extracted but not browsed."));
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_TRUE(m_loading.shown.isEmpty());
}

TEST_F(ArchiveBrowsingTest, AZipInsideAZipOpensNestedAndUpReturnsToTheOuterWithItsFolderGone)
{
    test::TempDir inner;
    pack("inner.zip", "/usr/bin/zip", {"-q", "-r"});
    // Moved out of the home, so that the only "inner.zip" the pane can open is the member of the
    // outer archive.
    ASSERT_TRUE(QFile::rename(home("inner.zip"), inner("inner.zip")));
    ASSERT_EQ(test::runTool("/usr/bin/zip", {"-q", home("outer.zip"), "inner.zip"}, inner.path()), 0);
    relist();
    open("outer.zip");

    open("inner.zip");

    // The stack holds the archives left behind on the way in, not the one on show: it is empty in
    // a plain archive and has one frame here.
    ASSERT_EQ(pane().archiveStack().size(), 1);
    // Kept as a copy, because going up removes the frame that holds it.
    const QString folder = pane().archiveStack().first().tempDir;
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(ArchiveFrame::tempDirPrefix));
    EXPECT_TRUE(QFileInfo::exists(folder + "/inner.zip"));
    EXPECT_EQ(names(), QStringList({"docs", "inner.txt"}));
    QCoro::waitFor(pane().goUp());
    EXPECT_EQ(names(), QStringList{"inner.zip"});
    EXPECT_EQ(pane().cursorItem()->name(), "inner.zip");
    EXPECT_FALSE(QFileInfo::exists(folder));
    // One step up leaves only the inner archive; the pane is still inside the outer one.
    EXPECT_TRUE(pane().isInArchive());
}

TEST_F(ArchiveBrowsingTest, ANestedArchiveThatCannotBeOpenedSaysSoAndLeavesNoFolder)
{
    test::TempDir inner;
    inner.file("broken.zip", "not a zip at all");
    ASSERT_EQ(test::runTool("/usr/bin/zip", {"-q", home("outer.zip"), "broken.zip"}, inner.path()), 0);
    relist();
    open("outer.zip");
    // Taken after the outer archive is open, so any difference comes from the failed inner one.
    const QStringList before = QDir(AppPaths::tempRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    m_prompter.expect("Cannot Open Archive", AlertAnswer::button(0));

    open("broken.zip");

    EXPECT_EQ(QDir(AppPaths::tempRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(pane().archiveStack().isEmpty());
    EXPECT_EQ(names(), QStringList{"broken.zip"});
}

// "-mhe=on" encrypts the list of names as well as the contents, so the archive cannot even be
// listed without the password. The prompt therefore comes before anything can be shown.
class EncryptedArchiveTest : public ArchiveBrowsingTest
{
protected:
    EncryptedArchiveTest() { pack("secret.7z", "/usr/bin/7z", {"a", "-bd", "-psesame", "-mhe=on"}); }
};

TEST_F(EncryptedArchiveTest, TheRightPasswordOpensItThroughTheRarProvider)
{
    m_prompter.expect("Password Required", typed("sesame"));

    open("secret.7z");

    // The extension alone does not settle the provider: a 7z without a password goes to "tar",
    // this one to "rar".
    EXPECT_EQ(pane().provider()->scheme(), "rar");
    EXPECT_EQ(names(), QStringList({"docs", "inner.txt"}));
    const Alert& prompt = m_prompter.asked().first();
    EXPECT_TRUE(prompt.textField && prompt.textField->secret);
    EXPECT_EQ(prompt.buttonTitles(), QStringList({"OK", "Cancel"}));
    EXPECT_EQ(prompt.informativeText,
              "The archive \"secret.7z\" is encrypted.\nPlease enter the password to access its contents.");
}

// There are three attempts. The first two failures each bring the "Incorrect Password" alert and a
// new prompt; the third goes straight to the final alert. An empty password counts as an attempt
// too, not as a cancel.
TEST_F(EncryptedArchiveTest, EachLaterPromptFollowsTheIncorrectPasswordAlertAndTheThirdFailureEndsIt)
{
    m_prompter.expect("Password Required", typed("one"))
        .expect("Incorrect Password", AlertAnswer::button(0))
        .expect("Password Required", typed("two"))
        .expect("Incorrect Password", AlertAnswer::button(0))
        .expect("Password Required", typed(""))
        .expect("Too Many Failed Attempts", AlertAnswer::button(0));

    open("secret.7z");

    EXPECT_EQ(m_prompter.asked().last().informativeText,
              "The archive could not be opened after 3 password attempts.");
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_FALSE(m_loading.visible);
}

TEST_F(EncryptedArchiveTest, ACancelledPromptEndsQuietly)
{
    // Cancel wins over the text left in the field: "typed" is not tried, so no "Incorrect
    // Password" alert follows.
    m_prompter.expect("Password Required", AlertAnswer::button(1, false, "typed"));

    open("secret.7z");

    EXPECT_EQ(titlesAsked(), QStringList{"Password Required"});
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_EQ(pane().currentPath(), m_home.path());
    EXPECT_FALSE(m_loading.visible);
}

struct EncryptedZipCase
{
    const char* name;
    QString program;
    QStringList arguments;
};

// A ZIP accepts any password at connect: the open reads a member first.
class EncryptedZipOpenTest : public ArchiveBrowsingTest,
                             public ::testing::WithParamInterface<EncryptedZipCase>
{
};

TEST_P(EncryptedZipOpenTest, AWrongPasswordIsSaidBeforeThePaneShowsTheArchiveAndAsksAgain)
{
    pack("locked.zip", GetParam().program, GetParam().arguments);
    m_prompter.expect("Password Required", typed("wrong"))
        .expect("Incorrect Password", AlertAnswer::button(0))
        .expect("Password Required", typed("PW"));

    open("locked.zip");

    // Every queued alert was used, so the wrong password was reported and the right one really
    // asked for.
    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_TRUE(pane().isInArchive());
    EXPECT_EQ(names(), QStringList({"docs", "inner.txt"}));
    EXPECT_FALSE(m_loading.visible);
}

TEST_P(EncryptedZipOpenTest, AWrongPasswordThenCancelLeavesThePaneInItsFolder)
{
    pack("locked.zip", GetParam().program, GetParam().arguments);
    m_prompter.expect("Password Required", typed("wrong"))
        .expect("Incorrect Password", AlertAnswer::button(0))
        .expect("Password Required", AlertAnswer::button(1));

    open("locked.zip");

    // A ZIP's names can be read without the password, so the pane could have shown the list
    // already. It must not have moved before a password was proved right.
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_EQ(pane().currentPath(), m_home.path());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EncryptedZipOpenTest,
    ::testing::Values(EncryptedZipCase{"zipCrypto", "/usr/bin/zip", {"-q", "-r", "-P", "PW"}},
                      EncryptedZipCase{"aes", "/usr/bin/7z", {"a", "-bd", "-tzip", "-mem=AES256", "-pPW"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveBrowsingTest, ADamagedArchiveNamedForPasswordsIsNoPasswordCase)
{
    // An error text that quotes this file's name contains the word "password". Judging the failure
    // by that word would ask for one, though the file is merely broken.
    QFile damaged(home("passwords.zip"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The space after \x04 also ends the escape: a "d" right behind it would be read as another
    // hex digit.
    damaged.write("PK\x03\x04 damaged");
    damaged.close();
    relist();
    m_prompter.expect("Cannot Open Archive", AlertAnswer::button(0));

    open("passwords.zip");

    EXPECT_EQ(titlesAsked(), QStringList{"Cannot Open Archive"});
}

TEST_F(ArchiveBrowsingTest, TheContextMenuRowOpensTheActivePanesItemByPath)
{
    pack("menu.zip", "/usr/bin/zip", {"-q", "-r"});

    ASSERT_TRUE(m_registry.run(CommandId::openArchive, {home("menu.zip")}));
    // Running the command only starts the opening, so the test waits for it. It waits for the
    // items too, not just for the archive to be entered, since names() reads them.
    ASSERT_TRUE(QTest::qWaitFor([this] { return pane().isInArchive() && !pane().items().isEmpty(); }));

    EXPECT_EQ(names(), QStringList({"docs", "inner.txt"}));
}

TEST_F(ArchiveBrowsingTest, AnEntryOpensItsArchiveAtTheEntrysFolderWithTheCursorOnIt)
{
    const QString archive = pack("reveal.zip", "/usr/bin/zip", {"-q", "-r"});
    struct Case
    {
        QString entry;
        QString folder;
        QString cursor;
    };
    // An entry is shown in its parent folder, even when it is a folder itself: "/docs" leads to
    // "/" with the cursor on "docs". The last case must end at the root, because the single step
    // up after the loop is meant to leave the archive.
    const Case cases[]
        = {{"/docs/a.txt", "/docs", "a.txt"}, {"/docs", "/", "docs"}, {"/inner.txt", "/", "inner.txt"}};
    ASSERT_TRUE(QDir().mkpath(home("elsewhere")));
    // Starts away from the archive's folder, so that returning to the old place and going to the
    // archive's folder can be told apart. Later rounds start inside the archive opened by the
    // first.
    QCoro::waitFor(pane().navigate(home("elsewhere")));
    for (const Case& c : cases) {
        QCoro::waitFor(m_browsing.revealEntry(archive, c.entry));
        ASSERT_TRUE(pane().isInArchive()) << c.entry.toStdString();
        EXPECT_EQ(pane().currentPath(), c.folder);
        ASSERT_TRUE(pane().cursorItem());
        EXPECT_EQ(pane().cursorItem()->name(), c.cursor);
    }
    // Up from the archive's root is the archive's own folder, not where the pane was before.
    QCoro::waitFor(pane().goUp());
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_EQ(pane().currentPath(), m_home.path());
    EXPECT_EQ(pane().cursorItem()->name(), "reveal.zip");
}

TEST_F(ArchiveBrowsingTest, AnEntryRevealedFromInsideANestedArchiveLeavesTheOuterOnesBehind)
{
    test::TempDir inner;
    const QString target = pack("target.zip", "/usr/bin/zip", {"-q", "-r"});
    ASSERT_TRUE(QFile::copy(target, inner("inner.zip")));
    ASSERT_EQ(test::runTool("/usr/bin/zip", {"-q", home("outer.zip"), "inner.zip"}, inner.path()), 0);
    relist();
    open("outer.zip");
    open("inner.zip");
    ASSERT_EQ(pane().archiveStack().size(), 1);
    const QString copyFolder = pane().archiveStack().first().tempDir;

    // The target is a file at home, unrelated to the archives the pane is in. They are dropped
    // together with the extracted copy, so the two steps up go from "/docs" to "/" and then home,
    // not back into "outer.zip".
    QCoro::waitFor(m_browsing.revealEntry(target, "/docs/a.txt"));

    EXPECT_TRUE(pane().archiveStack().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copyFolder));
    EXPECT_EQ(pane().currentPath(), "/docs");
    QCoro::waitFor(pane().goUp());
    QCoro::waitFor(pane().goUp());
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_EQ(pane().cursorItem()->name(), "target.zip");
}

TEST_F(ArchiveBrowsingTest, AnEntryOfAnArchiveThatCannotBeOpenedSaysSoAndLeavesThePane)
{
    // This file is never made. revealEntry() takes a path, so the pane need not list it.
    const QString archive = home("gone.zip");
    m_prompter.expect("Cannot Open Archive", AlertAnswer::button(0));

    QCoro::waitFor(m_browsing.revealEntry(archive, "/docs/a.txt"));

    EXPECT_EQ(titlesAsked(), QStringList{"Cannot Open Archive"});
    EXPECT_TRUE(pane().isLocalProvider());
    EXPECT_EQ(pane().currentPath(), m_home.path());
    EXPECT_FALSE(m_loading.visible);
}

struct LeftOutCase
{
    const char* name;
    // Names of the members besides "inner.txt", which every case holds.
    std::vector<QByteArray> others;
    // In sorted order, as names() returns them.
    QStringList listed;
    // The alert's text after the archive is shown; none when every member is.
    const char* told;
};

class LeftOutMembersTest : public ArchiveBrowsingTest, public ::testing::WithParamInterface<LeftOutCase>
{
};

// A name that is nothing once its trailing "/" is gone names no member.
TEST_P(LeftOutMembersTest, ThePaneSaysHowManyMembersItCannotShow)
{
    QList<test::ArchiveMember> members{{"inner.txt", "inner"}};
    for (const QByteArray& name : GetParam().others)
        members.append({name, "unnamed"});
    test::writeArchive(home("gaps.zip"), "zip", members);
    relist();
    // Nothing is queued when all members can be shown, and the test then checks that nothing was
    // asked.
    if (GetParam().told)
        m_prompter.expect("Some Members Are Not Shown", AlertAnswer::button(0));

    open("gaps.zip");

    EXPECT_EQ(pane().provider()->scheme(), "zip");
    EXPECT_EQ(names(), GetParam().listed);
    if (!GetParam().told) {
        EXPECT_TRUE(m_prompter.asked().isEmpty());
        return;
    }
    ASSERT_EQ(m_prompter.asked().size(), 1);
    const Alert& alert = m_prompter.asked().first();
    // The archive did open, so this is a notice and not an error.
    EXPECT_EQ(alert.style, AlertStyle::informational);
    EXPECT_EQ(alert.informativeText, QString::fromUtf8(GetParam().told));
}

// In "NamelessAndRoot", "" and "/" both come down to an empty name, so 2 members are counted as
// left out while "b.txt" is listed.
INSTANTIATE_TEST_SUITE_P(
    Zip, LeftOutMembersTest,
    ::testing::Values(
        LeftOutCase{"NoneLeftOut", {"docs/a.txt"}, {"docs", "inner.txt"}, nullptr},
        LeftOutCase{"OneNameless",
                    {""},
                    {"inner.txt"},
                    "1 member of \u201Cgaps.zip\u201D left out: their names cannot be read exactly."},
        LeftOutCase{"NamelessAndRoot",
                    {"", "/", "b.txt"},
                    {"b.txt", "inner.txt"},
                    "2 members of \u201Cgaps.zip\u201D left out: their names cannot be read exactly."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
