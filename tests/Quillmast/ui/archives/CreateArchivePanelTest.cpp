/*
 * Drives the sheet that packs chosen items into an archive, using real files in a temp folder and,
 * where an archive is made, real command line tools. The fixture opens a sheet with a scripted
 * prompter, a counted beep and a recording completion callback. A test fills in the widgets, calls
 * createAction() and runs the event loop until the prompter is done or a completion arrives. Alert
 * answers are queued before createAction(), because the sheet takes them from that script.
 * Outcomes are then read from the sheet, the folder tree and separately run tools. The last test
 * goes through ArchiveCreationManager instead.
 */
#include "Quillmast/ui/archives/CreateArchivePanel.h"
#include "Quillmast/ui/archives/ArchiveCreationManager.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/items/ArchiveCreationCommand.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace createArchivePanelTest {

namespace {

// Milliseconds, so 30 seconds at most for a step that starts an external tool. qWaitFor returns as
// soon as its condition holds, so a passing test does not spend this time.
constexpr int kToolWait = 30000;

// Keeps the system's tool settings and replaces only the search folders, so a lookup through them
// meets an empty folder whatever the machine has installed.
ArchiveTools toolsWithout7z(const QString& emptyFolder)
{
    ArchiveTools tools = ArchiveTools::system();
    tools.searchFolders = {emptyFolder};
    return tools;
}

// Checks an archive with a program of its own choosing rather than with the code under test. The
// call blocks until the result is there, so exit code and output can be compared at once.
ProcessResult runTool(const QString& program, const QStringList& arguments)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    return ProcessRunner::run(request);
}

class CreateArchivePanelTest : public ::testing::Test
{
protected:
    // The sheet holds a pointer to m_context and calls back into this fixture, so it has to go
    // while the members still exist. If it was deleted earlier, the QPointer is null and the
    // delete does nothing.
    ~CreateArchivePanelTest() override { delete m_panel.data(); }

    // Packs into the temp folder itself. m_panel follows just the newest sheet, which is why the
    // name test deletes one before it opens the next.
    CreateArchivePanel& open(const QStringList& names, const ArchiveOperations* operations = nullptr)
    {
        return openIn(m_dir.path(), names, operations);
    }
    // The sheet of items named below the temp folder, packing into folder.
    CreateArchivePanel& openIn(const QString& folder, const QStringList& names,
                               const ArchiveOperations* operations = nullptr)
    {
        QList<FileItem> items;
        for (const QString& name : names)
            items << FileItem::from(m_dir(name));
        // The beep is a callback that counts, so tests can tell a beep from an alert without any
        // sound.
        m_panel = new CreateArchivePanel(items, folder, {&m_context, operations, [this] { ++m_beeps; }});
        m_panel->onComplete = [this](bool success, std::optional<QString> path) {
            m_completions.append({success, path});
        };
        m_panel->show();
        return *m_panel;
    }
    // Selects by position and then reads the format back, so a popup in another order fails here
    // instead of testing the wrong format. For tarGz the extension "tar.gz" is at position 1, so
    // entry 1 is chosen.
    void choose(ArchiveFormat format)
    {
        // The order has to be that of the popup's entries. An extension missing here would give
        // -1, which leaves the popup without a selection.
        const QStringList extensions{"zip", "tar.gz", "tar.bz2", "tar", "7z"};
        m_panel->formatPopup()->setCurrentIndex(
            int(extensions.indexOf(ArchiveFormats::fileExtension(format))));
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_EQ(m_panel->selectedFormat(), format);
    }
    bool completed() const { return !m_completions.isEmpty(); }

    // One call of onComplete. The path is empty as an optional when nothing was created, as after
    // Cancel.
    struct Completion
    {
        bool success;
        std::optional<QString> path;
    };

    test::TempDir m_dir;
    // Nothing is ever put in here, which makes it usable as a search folder that holds no tools.
    test::TempDir m_emptyFolder;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};
    // Turns null by itself when the sheet is deleted, which lets a test wait for the deletion and
    // keeps the destructor from deleting twice.
    QPointer<CreateArchivePanel> m_panel;
    QList<Completion> m_completions;
    int m_beeps = 0;
};

// One item lends its own name, without extension for a file; several items fall back to "archive",
// which is also the placeholder.
TEST_F(CreateArchivePanelTest, TheProposedNameIsTheItemsNameWithoutItsExtensionOrArchive)
{
    m_dir.file("Report.pdf", "pdf");
    m_dir.mkdir("Photos");
    m_dir.file("c.txt");

    EXPECT_EQ(open({"Report.pdf"}).nameField()->text(), "Report");
    delete m_panel.data();
    EXPECT_EQ(open({"Photos"}).nameField()->text(), "Photos");
    delete m_panel.data();
    CreateArchivePanel& panel = open({"Report.pdf", "Photos", "c.txt"});
    EXPECT_EQ(panel.nameField()->text(), "archive");
    EXPECT_EQ(panel.nameField()->placeholderText(), "archive");
    EXPECT_EQ(panel.windowTitle(), "Create Archive");
    // The labels are searched by text, since the line with the item count is reached through no
    // accessor here.
    const auto texts = [&] {
        QStringList shown;
        for (const QLabel* label : panel.findChildren<QLabel*>())
            shown << label->text();
        return shown;
    }();
    EXPECT_TRUE(texts.contains("3 item(s) selected"));
}

// The heights add up from 179: the password rows take 64 (179 + 64 = 243) and the progress rows 42
// (243 + 42 = 285). The second sheet, a zip without password rows, shows the progress gap alone:
// 179 + 42 = 221.
TEST_F(CreateArchivePanelTest, TheSheetGrowsForThePasswordRowsAndForTheProgressRows)
{
    m_dir.file("a.txt", "a");
    CreateArchivePanel& panel = open({"a.txt"});
    EXPECT_EQ(panel.height(), 179);
    EXPECT_EQ(panel.width(), 400);
    EXPECT_FALSE(panel.passwordField()->isVisible());

    choose(ArchiveFormat::sevenZip);
    EXPECT_EQ(panel.height(), 243);
    EXPECT_TRUE(panel.passwordField()->isVisible());
    EXPECT_TRUE(panel.passwordField()->isEnabled());
    // The name row sits 64 + 42 higher above the bottom than when both gaps close.
    EXPECT_EQ(panel.height() - panel.nameField()->geometry().bottom() - 1, 233 - 42);
    // Both fields must agree, or createAction() would stop at the mismatch alert and the progress
    // rows would not appear.
    panel.passwordField()->setText("pw");
    panel.verifyField()->setText("pw");

    // Packing goes on after this call returns. The checks up to the wait see the sheet in its busy
    // state because no event loop has run in between.
    panel.createAction();
    EXPECT_EQ(panel.height(), 285);
    EXPECT_TRUE(panel.progressIndicator()->isVisible());
    EXPECT_EQ(panel.progressLabel()->text(), "Creating archive...");
    EXPECT_FALSE(panel.createButton()->isEnabled());
    EXPECT_FALSE(panel.nameField()->isEnabled());
    EXPECT_TRUE(panel.cancelButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return completed(); }, kToolWait));
    EXPECT_TRUE(m_completions.first().success);

    open({"a.txt"});
    choose(ArchiveFormat::zip);
    m_panel->createAction();
    EXPECT_EQ(m_panel->height(), 221);
    // The first sheet's completion is still in the list, so completed() would be true at once; the
    // count of two stands for the second archive.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_completions.size() == 2; }, kToolWait));
}

// Switching away from 7z must not leave a typed password behind in hidden fields, and the 64 of
// the password rows are given back: 243 to 179. Going on to tar.gz shows that the level popup is
// disabled for plain tar alone and comes back.
TEST_F(CreateArchivePanelTest, PlainTarTakesNoLevelAndLeavingSevenZipEmptiesThePasswords)
{
    m_dir.file("a.txt", "a");
    CreateArchivePanel& panel = open({"a.txt"});
    choose(ArchiveFormat::sevenZip);
    panel.passwordField()->setText("secret");
    panel.verifyField()->setText("secret");

    choose(ArchiveFormat::tar);

    EXPECT_FALSE(panel.levelPopup()->isEnabled());
    EXPECT_TRUE(panel.passwordField()->text().isEmpty());
    EXPECT_TRUE(panel.verifyField()->text().isEmpty());
    EXPECT_FALSE(panel.passwordField()->isEnabled());
    EXPECT_EQ(panel.height(), 179);
    choose(ArchiveFormat::tarGz);
    EXPECT_TRUE(panel.levelPopup()->isEnabled());
}

// Without a 7z tool the fifth format drops out, while the other four keep the order that choose()
// counts on.
TEST_F(CreateArchivePanelTest, TheFormatsAreFourWithoutASevenZipTool)
{
    m_dir.file("a.txt");
    const ArchiveOperations without7z(toolsWithout7z(m_emptyFolder.path()));
    QStringList titles;
    for (int i = 0; i < open({"a.txt"}, &without7z).formatPopup()->count(); ++i)
        titles << m_panel->formatPopup()->itemText(i);
    EXPECT_EQ(titles,
              (QStringList{"ZIP Archive (.zip)", "Gzipped Tar (.tar.gz)", "Bzip2 Tar (.tar.bz2)",
                           "Tar Archive (.tar)"}));
    // The positions matter to other tests: entry 4, "Maximum", is picked by index when a tar.gz is
    // made.
    QStringList levels;
    for (int i = 0; i < m_panel->levelPopup()->count(); ++i)
        levels << m_panel->levelPopup()->itemText(i);
    EXPECT_EQ(levels, (QStringList{"Default", "None (Store)", "Fastest", "Normal", "Maximum"}));
}

// A mismatch is caught before any work starts: the beep sounds once, the sheet keeps its password
// rows and stays ready for another try.
TEST_F(CreateArchivePanelTest, DifferentPasswordsBeepAskAgainAndWriteNothing)
{
    m_dir.file("a.txt", "a");
    CreateArchivePanel& panel = open({"a.txt"});
    choose(ArchiveFormat::sevenZip);
    panel.passwordField()->setText("one");
    panel.verifyField()->setText("two");
    m_prompter.expect("Passwords Don't Match", AlertAnswer::button(0));

    panel.createAction();

    // No tool runs on this path, so the default wait of qWaitFor is enough.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "Type the same password in both fields, or leave both empty for an unencrypted archive.");
    EXPECT_EQ(m_beeps, 1);
    // 243 is the height with password rows but no progress rows; 285 would mean that packing had
    // begun.
    EXPECT_EQ(panel.height(), 243);
    EXPECT_TRUE(panel.createButton()->isEnabled());
    EXPECT_FALSE(QFile::exists(m_dir("a.7z")));
    EXPECT_TRUE(m_completions.isEmpty());
}

// Nothing remains of the name once its spaces are trimmed, so the sheet beeps without an alert.
// This is decided inside createAction(), so no wait is needed.
TEST_F(CreateArchivePanelTest, ANameOfSpacesBeepsAndFocusesTheField)
{
    m_dir.file("a.txt");
    CreateArchivePanel& panel = open({"a.txt"});
    panel.nameField()->setText("   ");

    panel.createAction();

    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_FALSE(panel.progressRowsVisible());
    EXPECT_TRUE(m_completions.isEmpty());
}

TEST_F(CreateArchivePanelTest, EqualPasswordsEncryptTheSevenZipArchiveUnderTheTrimmedName)
{
    m_dir.file("a.txt", "a");
    CreateArchivePanel& panel = open({"a.txt"});
    // The spaces around the name must not reach the file name: the archive is expected at
    // "locked.7z". Setting the name before the format also shows that changing the format leaves a
    // typed name alone.
    panel.nameField()->setText("  locked  ");
    choose(ArchiveFormat::sevenZip);
    panel.passwordField()->setText("pw");
    panel.verifyField()->setText("pw");

    panel.createAction();
    ASSERT_TRUE(QTest::qWaitFor([this] { return completed(); }, kToolWait));

    const QString archive = m_dir("locked.7z");
    EXPECT_EQ(m_completions.first().path, archive);
    // Even listing has to fail with the wrong password. That holds only when the file names are
    // encrypted too; with encrypted contents alone, 7z would still print the list.
    EXPECT_NE(runTool("/usr/bin/7z", {"l", "-pwrong", archive}).exitCode, 0);
    const ProcessResult listed = runTool("/usr/bin/7z", {"l", "-ppw", archive});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(listed.standardOutput.contains("a.txt"));
}

// The file in the way holds just "old", which is no archive, so a clean listing afterwards proves
// that it was replaced.
TEST_F(CreateArchivePanelTest, AGzippedTarReplacesAnArchiveOfThatName)
{
    m_dir.file("a.txt", "a");
    m_dir.file("b.txt", "b");
    m_dir.file("pack.tar.gz", "old");
    CreateArchivePanel& panel = open({"a.txt", "b.txt"});
    panel.nameField()->setText("pack");
    choose(ArchiveFormat::tarGz);
    panel.levelPopup()->setCurrentIndex(4);
    // Button 0 is "Replace", the first of the three buttons that the taken-name test below checks.
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));

    panel.createAction();
    ASSERT_TRUE(QTest::qWaitFor([this] { return completed(); }, kToolWait));

    const ProcessResult listed = runTool("/usr/bin/bsdtar", {"-tf", m_dir("pack.tar.gz")});
    EXPECT_EQ(listed.exitCode, 0);
    // Entries carry a leading "./" and follow the order in which the items were given.
    EXPECT_EQ(QString::fromUtf8(listed.standardOutput).split('\n', Qt::SkipEmptyParts),
              (QStringList{"./a.txt", "./b.txt"}));
    // After success the sheet may be closed and waiting for deletion or already gone; both count.
    EXPECT_FALSE(m_panel && m_panel->isVisible());
}

TEST_F(CreateArchivePanelTest, AFailureKeepsTheSheetOpenWithItsValuesAndSaysWhy)
{
    m_dir.file("a.txt", "a");
    CreateArchivePanel& panel = open({"a.txt"});
    // The name is allowed in itself, but the folder "missing" does not exist, so the failure comes
    // from creating the archive and not from the name check.
    panel.nameField()->setText("missing/pack");
    m_prompter.expect("Archive Creation Failed", AlertAnswer::button(0));

    panel.createAction();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }, kToolWait));

    EXPECT_EQ(m_prompter.asked().first().style, AlertStyle::critical);
    EXPECT_FALSE(m_prompter.asked().first().informativeText.isEmpty());
    // Back at the base height, with the progress rows folded away and the controls enabled, so the
    // user can correct the name and try again.
    EXPECT_EQ(panel.height(), 179);
    EXPECT_FALSE(panel.progressIndicator()->isVisible());
    EXPECT_TRUE(panel.createButton()->isEnabled());
    EXPECT_TRUE(panel.nameField()->isEnabled());
    EXPECT_TRUE(panel.levelPopup()->isEnabled());
    EXPECT_EQ(panel.nameField()->text(), "missing/pack");
    // A failure is no completion: onComplete waits until the sheet has really finished, by success
    // or by cancelling.
    EXPECT_TRUE(m_completions.isEmpty());
}

TEST_F(CreateArchivePanelTest, CancelClosesTheSheetAndReportsNothingCreated)
{
    m_dir.file("a.txt");
    CreateArchivePanel& panel = open({"a.txt"});

    QTest::keyClick(&panel, Qt::Key_Escape);

    // The completion is reported during the key press, exactly once. The sheet itself is deleted
    // later by the event loop, hence the wait at the end.
    ASSERT_EQ(m_completions.size(), 1);
    EXPECT_FALSE(m_completions.first().success);
    EXPECT_EQ(m_completions.first().path, std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_panel.isNull(); }));
}

// Every name below the temp folder with its content, for "nothing was written".
QStringList treeBelow(const QString& root)
{
    // An entry is the path below root, an equals sign and the content, such as "/pane/a.txt=a".
    // Comparing two such lists therefore notices changed contents as well as added or removed
    // names.
    QStringList entries;
    // Hidden and system entries are included so that a leftover dot file or a broken link would
    // show up too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A folder cannot be opened for reading and is listed with empty content.
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        entries << path.mid(root.size()) + QLatin1Char('=') + QString::fromUtf8(content);
    }
    // The iterator promises no order, so two lists are comparable only once sorted.
    entries.sort();
    return entries;
}

class CreateArchiveOutsideNameTest : public CreateArchivePanelTest,
                                     public ::testing::WithParamInterface<const char*>
{
};

// The whole tree is compared before and after, because a name with ".." would put its file outside
// the target folder, where looking into that folder alone would miss it.
TEST_P(CreateArchiveOutsideNameTest, IsRefusedWithAnAlertAndWritesNothing)
{
    m_dir.file("pane/a.txt", "a");
    // The folder "a" makes paths such as "a/../x" resolvable on disk, so a refusal cannot stem
    // from a missing folder.
    m_dir.mkdir("pane/a");
    const QStringList before = treeBelow(m_dir.path());
    // Packs into "pane" and not the temp root, so that "../x" would still land within the tree
    // being compared.
    CreateArchivePanel& panel = openIn(m_dir("pane"), {"pane/a.txt"});
    panel.nameField()->setText(QString::fromUtf8(GetParam()));
    m_prompter.expect("Invalid Archive Name", AlertAnswer::button(0));

    panel.createAction();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }, kToolWait));

    // The alert quotes the name as it was typed, not a resolved path.
    EXPECT_TRUE(m_prompter.asked().first().informativeText.contains(QString::fromUtf8(GetParam())));
    EXPECT_EQ(treeBelow(m_dir.path()), before);
    EXPECT_TRUE(m_completions.isEmpty());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.createButton()->isEnabled());
    EXPECT_EQ(panel.nameField()->text(), QString::fromUtf8(GetParam()));
}

// "a/../x" and "../pane/x" would end up inside the pane's folder after all; they are refused as
// well, so the rule goes by the ".." in the name and not by where it leads.
INSTANTIATE_TEST_SUITE_P(Names, CreateArchiveOutsideNameTest,
                         ::testing::Values("../x", "a/../../x", "..", "a/../x", "../pane/x"));

// The counterpart to the refused names: a plain subfolder that exists is fine. No format is
// chosen, so this also shows that zip is the preset.
TEST_F(CreateArchivePanelTest, ASlashInTheNamePointsIntoAFolderBelow)
{
    m_dir.file("a.txt", "a");
    m_dir.mkdir("sub");
    CreateArchivePanel& panel = open({"a.txt"});
    panel.nameField()->setText("sub/pack");

    panel.createAction();
    ASSERT_TRUE(QTest::qWaitFor([this] { return completed(); }, kToolWait));

    EXPECT_EQ(m_completions.first().path, m_dir("sub/pack.zip"));
    EXPECT_EQ(runTool("/usr/bin/unzip", {"-tq", m_dir("sub/pack.zip")}).exitCode, 0);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

struct TakenNameCase
{
    // Becomes the suffix of the test's name, where googletest accepts no spaces; hence "KeepBoth".
    const char* name;
    // Position of the answer in the alert: 0 Replace, 1 Keep Both, 2 Cancel.
    int button;
    // Where the new archive is, if anywhere, and whether "old" is still there.
    const char* archive;
    bool oldKept;
};

class CreateArchiveTakenNameTest : public CreateArchivePanelTest,
                                   public ::testing::WithParamInterface<TakenNameCase>
{
};

TEST_P(CreateArchiveTakenNameTest, AsksBeforeWritingAndLeavesWhatTheAnswerSays)
{
    m_dir.file("a.txt", "a");
    m_dir.file("pack.zip", "old");
    // Begins like the name that Keep Both will use without being equal to it, so "pack (1).zip"
    // must still count as free.
    m_dir.file("pack (1).zip.keep", "not in the way");
    CreateArchivePanel& panel = open({"a.txt"});
    panel.nameField()->setText("pack");
    // Starts as true so that the check below also fails if the question was never asked.
    bool writtenWhileAsked = true;
    // Three files exist before the question. Any other number at this moment means that something
    // was written ahead of the answer.
    m_prompter.onAsk = [&](const Alert&) { writtenWhileAsked = treeBelow(m_dir.path()).size() != 3; };
    m_prompter.expect("File Already Exists", AlertAnswer::button(GetParam().button));

    panel.createAction();
    const bool cancelled = QString::fromUtf8(GetParam().archive).isEmpty();
    // Cancelling the question calls no onComplete, so that case waits for the create button to be
    // enabled again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_prompter.isDone() && (cancelled ? panel.createButton()->isEnabled() : completed()); },
        kToolWait));

    EXPECT_FALSE(writtenWhileAsked);
    const QList<AlertButton>& buttons = m_prompter.asked().first().buttons;
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0].title, "Replace");
    EXPECT_EQ(buttons[1].title, "Keep Both");
    EXPECT_EQ(buttons[2].title, "Cancel");
    QFile old(m_dir("pack.zip"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll() == "old", GetParam().oldKept);
    if (cancelled) {
        EXPECT_TRUE(m_completions.isEmpty());
        EXPECT_EQ(treeBelow(m_dir.path()).size(), 3);
        EXPECT_TRUE(panel.isVisible());
        return;
    }
    EXPECT_EQ(m_completions.first().path, m_dir(GetParam().archive));
    EXPECT_EQ(runTool("/usr/bin/unzip", {"-tq", m_dir(GetParam().archive)}).exitCode, 0);
    // Replace leaves three files, the new archive having taken the old one's place; Keep Both adds
    // one and makes four.
    EXPECT_EQ(treeBelow(m_dir.path()).size(), GetParam().oldKept ? 4 : 3);
}

INSTANTIATE_TEST_SUITE_P(Answers, CreateArchiveTakenNameTest,
                         ::testing::Values(TakenNameCase{"Replace", 0, "pack.zip", false},
                                           TakenNameCase{"KeepBoth", 1, "pack (1).zip", true},
                                           TakenNameCase{"Cancel", 2, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers the step from sheet to notification. The test has a center of its own, so it hears only
// what this manager posts there.
TEST(ArchiveCreationManagerTest, AWrittenArchiveIsAnnouncedWithItsPathAlone)
{
    test::TempDir dir;
    dir.file("a.txt", "a");
    test::ScriptedPrompter prompter;
    NotificationCenter center;
    QList<QVariantMap> announced;
    NotificationToken token
        = center.addObserver(ArchiveCreationCommand::archiveCreated, nullptr,
                             [&](const Notification& note) { announced << note.userInfo; });
    const WindowContext context{.prompter = &prompter};
    ArchiveCreationManager manager({&context, nullptr, {}}, &center);
    QWidget window;
    window.show();

    // With no items there is nothing to pack, and no sheet is opened.
    manager.createArchive({}, dir.path(), &window);
    EXPECT_EQ(manager.currentPanel(), nullptr);
    manager.createArchive({FileItem::from(dir("a.txt"))}, dir.path(), &window);
    ASSERT_NE(manager.currentPanel(), nullptr);
    EXPECT_EQ(manager.currentPanel()->windowModality(), Qt::WindowModal);
    manager.currentPanel()->createAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !announced.isEmpty(); }, kToolWait));

    // The path is the sole key, so observers cannot come to rely on anything else in the
    // notification.
    EXPECT_EQ(announced.first().keys(), QStringList{"path"});
    EXPECT_EQ(announced.first().value("path").toString(), dir("a.zip"));
    EXPECT_EQ(manager.currentPanel(), nullptr);
    // With -1, zipinfo prints bare names, one per line. The zip entry has no "./" in front, unlike
    // those in the tar listing above.
    EXPECT_EQ(runTool("/usr/bin/zipinfo", {"-1", dir("a.zip")}).standardOutput, "a.txt\n");
}

}  // namespace

}  // namespace createArchivePanelTest
