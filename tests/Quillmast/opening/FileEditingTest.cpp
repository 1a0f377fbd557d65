/*
 * Checks which editor a file is handed to and what F4 does with a pane's selection. The
 * parameterized part feeds F4Editor::launchFor a made-up environment and compares the resulting
 * EditorLaunch. The fixture part runs FileEditing on panes listing a real temporary folder, with a
 * recording desktop and scripted answers in place of the user. Local files reach the desktop under
 * their own path, while a server's file first passes through RemoteEditManager, which makes a copy
 * and a session. Some launches finish after the awaited call, so those tests poll the recorded
 * calls.
 */
#include "Quillmast/model/opening/FileEditing.h"
#include "Quillmast/model/app/WindowContext.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"
#include "Quillmast/model/opening/F4Editor.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/opening/RecordingDesktopOpener.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/FaultyMemoryProvider.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

namespace {

// Builds the three lookups launchFor depends on, so the result doesn't hinge on the machine
// running the test. Variables other than VISUAL and EDITOR read as empty, and a single path passes
// the second check. The lambdas capture by value because the arguments are gone by the time they
// are called.
F4Editor::Environment environment(const QString& visual, const QString& editor, bool hasTerminal)
{
    return {
        [=](const char* name) {
            return QByteArray(name) == "VISUAL" ? visual : QByteArray(name) == "EDITOR" ? editor : QString();
        },
        [](const QString& path) { return path == QLatin1String("/opt/editor/bin/edit"); },
        [=]() -> std::optional<QString> {
            if (!hasTerminal)
                return std::nullopt;
            return QStringLiteral("/usr/bin/x-terminal-emulator");
        }};
}

// One row of the table below. A choice of nullopt means that no setting was made, which is
// different from the explicit value "system".
struct LaunchCase
{
    const char* name;
    std::optional<QString> choice;
    QString visual;
    QString editor;
    bool hasTerminal;
    EditorLaunch expected;
};

class F4EditorLaunchTest : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(F4EditorLaunchTest, FollowsTheSettingThenTheEditorVariables)
{
    const LaunchCase& c = GetParam();
    EXPECT_EQ(F4Editor::launchFor(QStringLiteral("/home/u/a b.txt"), c.choice,
                                  environment(c.visual, c.editor, c.hasTerminal)),
              c.expected);
}

using Kind = EditorLaunch::Kind;
// The space in the name shows that the path stays one argument and is not split as the editor
// command is. It has to match the path given to launchFor in the test body.
const QString kPath = QStringLiteral("/home/u/a b.txt");
const QString kTerminal = QStringLiteral("/usr/bin/x-terminal-emulator");

// The rows follow the order of preference: the setting, then VISUAL, then EDITOR, then the text
// app. In missingProgramFallsToVisual the path /opt/gone/edit fails the lookup, so VISUAL "nvim
// -p" is split into two words and run as terminal -e nvim -p path, and EDITOR's nano is passed
// over. Without a terminal, vim can't be shown, so that row ends at the text app. The last lambda
// turns the row's name into the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, F4EditorLaunchTest,
    ::testing::Values(
        LaunchCase{"system",
                   QStringLiteral("system"),
                   QStringLiteral("vim"),
                   {},
                   true,
                   {Kind::defaultApp, {}, {}, {}}},
        LaunchCase{"desktopEntry",
                   QStringLiteral("org.gnome.TextEditor.desktop"),
                   {},
                   {},
                   true,
                   {Kind::desktopEntry, QStringLiteral("org.gnome.TextEditor.desktop"), {}, {}}},
        LaunchCase{"program",
                   QStringLiteral("/opt/editor/bin/edit"),
                   QStringLiteral("vim"),
                   {},
                   true,
                   {Kind::program, {}, QStringLiteral("/opt/editor/bin/edit"), {kPath}}},
        LaunchCase{"missingProgramFallsToVisual",
                   QStringLiteral("/opt/gone/edit"),
                   QStringLiteral("nvim -p"),
                   QStringLiteral("nano"),
                   true,
                   {Kind::program,
                    {},
                    kTerminal,
                    {QStringLiteral("-e"), QStringLiteral("nvim"), QStringLiteral("-p"), kPath}}},
        LaunchCase{"editor",
                   std::nullopt,
                   {},
                   QStringLiteral("nano"),
                   true,
                   {Kind::program, {}, kTerminal, {QStringLiteral("-e"), QStringLiteral("nano"), kPath}}},
        LaunchCase{"noTerminal", std::nullopt, QStringLiteral("vim"), {}, false, {Kind::textApp, {}, {}, {}}},
        LaunchCase{"nothingSet", std::nullopt, {}, {}, true, {Kind::textApp, {}, {}, {}}}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

// F4 on a pane of the local disk.
class FileEditingTest : public test::PaneFixture
{
protected:
    // Initialization follows the order of declaration, not of this list: m_remote takes the
    // address of m_activities, and m_editing takes m_remote, so both must be declared earlier than
    // their users. The beep callback just counts, which lets a test tell a refusal from silence.
    FileEditingTest()
        : m_activities(Clock::system(), nullptr, nullptr)
        , m_remote({{&m_context, [this] { return m_root(QStringLiteral("Quillmast-RemoteEdit")); }},
                    &m_activities,
                    &m_center})
        , m_editing({&m_context}, m_remote, m_defaults, [this] { ++m_beeps; })
    {
    }

    // Creates the entries on disk before the pane is made and waits for the refresh, so that rowOf
    // can find the rows as soon as this returns. The provider is rooted at "/", which makes the
    // pane's paths the same as the absolute paths on disk.
    std::unique_ptr<PaneManager> listed(const QStringList& files, const QStringList& folders = {})
    {
        for (const QString& name : files)
            m_folder.file(name, "text");
        for (const QString& name : folders)
            m_folder.mkdir(name);
        auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_folder.path());
        QCoro::waitFor(pane->refresh());
        return pane;
    }
    // Lists the paths in the order the desktop received them; tests that mark several rows check
    // membership instead of order.
    QStringList editedPaths() const
    {
        QStringList paths;
        for (const test::RecordingDesktopOpener::Call& call : m_desktop.calls())
            paths.append(call.path);
        return paths;
    }

    test::TempDir m_root;
    test::TempDir m_folder;
    test::RecordingDesktopOpener m_desktop;
    test::ScriptedPrompter m_prompter;
    // Holds plain pointers to the prompter and the desktop declared above it, so it must stay
    // below them.
    WindowContext m_context{
        .prompter = &m_prompter, .desktop = &m_desktop, .tempRoot = [this] { return m_root.path(); }};
    ActivityManager m_activities;
    RemoteEditManager m_remote;
    FileEditing m_editing;
    int m_beeps = 0;
};

TEST_F(FileEditingTest, F4RunsTheConfiguredEditorWithThePathAsOneArgument)
{
    test::TempDir tools;
    // The script writes the argument count and the first argument to a temporary name and then
    // renames it. The .args file therefore appears complete, and the test can't read half of it.
    const QString editor
        = tools.file(QStringLiteral("editor.sh"),
                     "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    // Without the execute bit the script couldn't be started as a program.
    chmod(PathCodec::encode(editor).constData(), 0755);
    m_defaults.set(F4Editor::defaultsKey, editor);
    // The name holds a semicolon, a command substitution, spaces and a wildcard, all of which a
    // shell would act on. Arriving unchanged as one argument shows that no shell reinterpreted it.
    const QString file = m_folder.file(QStringLiteral("notes; $(id) *.txt"), "text");
    FileItem item;
    item.setPath(file);
    item.setName(QStringLiteral("notes; $(id) *.txt"));

    // Uses the system's opener instead of the recording one, because here the editor has to run
    // for real.
    const WindowContext context{.prompter = &m_prompter, .desktop = &DesktopOpener::system()};
    FileEditing editing({&context}, m_remote, m_defaults, {});
    // Watching starts before the launch, so the script can't finish unnoticed between the two.
    QFileSystemWatcher watcher({tools.path()});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    QCoro::waitFor(editing.editFile(item, std::make_shared<LocalProvider>(QStringLiteral("/"))));
    const QString args = editor + QStringLiteral(".args");
    // Existence is tested before waiting, as the file may already be there. Creating the .tmp file
    // also signals a change, so the loop looks again after a signal and gives up once 10 seconds
    // pass without one.
    while (!QFileInfo::exists(args) && changed.wait(10000)) { }
    QFile written(args);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The leading 1 is the script's argument count: a name split at its spaces would have given a
    // larger number and a shortened path.
    EXPECT_EQ(PathCodec::decode(written.readAll()), QStringLiteral("1\n") + file + QLatin1Char('\n'));
}

TEST_F(FileEditingTest, F4PrefersTheToolForTheExtensionAndFallsBackWhenItCannotStart)
{
    // The extension is registered as .md while the file below is notes.MD, so the match has to
    // ignore case.
    ExternalTool tool{QUuid::createUuid(),
                      QStringLiteral("viewer"),
                      QStringLiteral("/opt/viewer"),
                      QStringLiteral("--open {file}"),
                      {QStringLiteral(".md")},
                      true,
                      true};
    m_defaults.set(ExternalToolsSettings::toolsKey, ExternalTool::encode({tool}));
    ExternalToolsSettings tools(m_defaults, m_center, {}, &m_desktop);
    const WindowContext context{.prompter = &m_prompter, .desktop = &m_desktop};
    FileEditing editing({&context}, m_remote, m_defaults, {}, nullptr, &tools);
    // Nothing is at the tool's path, so the editor takes the file, silently.
    const QString notes = m_folder.file(QStringLiteral("notes.MD"), "text");
    QCoro::waitFor(editing.openInEditor(notes));
    ASSERT_EQ(m_desktop.calls().size(), 1);
    EXPECT_EQ(m_desktop.calls().at(0).what, QStringLiteral("text"));
    EXPECT_TRUE(m_prompter.asked().isEmpty());

    // The tool keeps its id, so updateTool changes the existing entry. This time a file exists at
    // its path and the same document goes to the tool, with {file} replaced by the full path as an
    // argument of its own.
    tool.path = m_folder.file(QStringLiteral("viewer"), "#!/bin/sh\n");
    tools.updateTool(tool);
    QCoro::waitFor(editing.openInEditor(notes));
    ASSERT_EQ(m_desktop.calls().size(), 2);
    EXPECT_EQ(m_desktop.calls().at(1).what, QStringLiteral("program"));
    EXPECT_EQ(m_desktop.calls().at(1).path, tool.path);
    EXPECT_EQ(m_desktop.calls().at(1).arguments, (QStringList{QStringLiteral("--open"), notes}));

    // Other extensions go to the editor.
    QCoro::waitFor(editing.openInEditor(m_folder.file(QStringLiteral("a.txt"), "text")));
    EXPECT_EQ(m_desktop.calls().at(2).what, QStringLiteral("text"));
}

TEST_F(FileEditingTest, MarkedFilesOpenAndFoldersAreLeftOut)
{
    auto pane = listed({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")},
                       {QStringLiteral("d1"), QStringLiteral("d2")});
    // Folders are marked along with files on purpose: of four marked rows, two should reach the
    // desktop.
    pane->setSelectedIndices({rowOf(*pane, QStringLiteral("a.txt")), rowOf(*pane, QStringLiteral("c.txt")),
                              rowOf(*pane, QStringLiteral("d1")), rowOf(*pane, QStringLiteral("d2"))});
    QCoro::waitFor(m_editing.editSelectedFile(pane->rows(), pane->location()));
    // Launches may still be under way when editSelectedFile returns, so the count is polled for up
    // to 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editedPaths().size() == 2; }, 10000));
    EXPECT_TRUE(editedPaths().contains(m_folder(QStringLiteral("a.txt"))));
    EXPECT_TRUE(editedPaths().contains(m_folder(QStringLiteral("c.txt"))));
}

TEST_F(FileEditingTest, OnlyFoldersMarkedBeepsAndAFolderUnderTheCursorDoesNothing)
{
    auto pane = listed({QStringLiteral("a.txt")}, {QStringLiteral("d1")});
    pane->setSelectedIndices({rowOf(*pane, QStringLiteral("d1"))});
    QCoro::waitFor(m_editing.editSelectedFile(pane->rows(), pane->location()));
    EXPECT_EQ(m_beeps, 1);

    // With no marks left, the row under the cursor counts as the selection. A folder there is
    // ignored without a beep, so the count stays at 1 from the first half.
    pane->setSelectedIndices({});
    pane->setCursorIndex(rowOf(*pane, QStringLiteral("d1")));
    QCoro::waitFor(m_editing.editSelectedFile(pane->rows(), pane->location()));
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(m_desktop.calls().isEmpty());
}

TEST_F(FileEditingTest, MoreThanTenFilesAskFirst)
{
    QStringList names;
    // Eleven names, f0.txt to f10.txt, are one more than may open without a question.
    for (int index = 0; index < 11; ++index)
        names.append(QStringLiteral("f%1.txt").arg(index));
    auto pane = listed(names);
    QSet<int> rows;
    for (const QString& name : names)
        rows.insert(rowOf(*pane, name));
    pane->setSelectedIndices(rows);
    // Button 1 declines, after which not even the first ten files may open.
    m_prompter.expect(QStringLiteral("Open 11 files for editing?"), AlertAnswer::button(1));
    QCoro::waitFor(m_editing.editSelectedFile(pane->rows(), pane->location()));
    EXPECT_TRUE(m_desktop.calls().isEmpty());

    // Dropping f10.txt leaves exactly ten, the largest number that opens unasked, and no further
    // answer is scripted.
    rows.remove(rowOf(*pane, names.last()));
    pane->setSelectedIndices(rows);
    QCoro::waitFor(m_editing.editSelectedFile(pane->rows(), pane->location()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_desktop.calls().size() == 10; }, 10000));
}

TEST_F(FileEditingTest, AServersFileIsEditedThroughASessionAndAFailedCopyIsShown)
{
    auto server = std::make_shared<test::FaultyMemoryProvider>();
    server->addFolder(QStringLiteral("/srv"));
    server->addFile(QStringLiteral("/srv/page.html"), "<p>x</p>");
    QCoro::waitFor(m_editing.editFile(server->stat(QStringLiteral("/srv/page.html")), server));
    EXPECT_EQ(m_remote.sessionCount(), 1);
    ASSERT_EQ(m_desktop.calls().size(), 1);
    // The desktop gets the copy below the temporary root, not the server's path, which means
    // nothing on the local disk.
    EXPECT_TRUE(m_desktop.calls().at(0).path.startsWith(m_root(QStringLiteral("Quillmast-RemoteEdit/"))));

    // A missing file can't be listed, so the item of an existing one is renamed. This imitates a
    // listing that went out of date before F4 was pressed.
    FileItem missing = server->stat(QStringLiteral("/srv/page.html"));
    missing.setPath(QStringLiteral("/srv/gone.html"));
    missing.setName(QStringLiteral("gone.html"));
    m_prompter.expect(QStringLiteral("Couldn't Open for Editing"), AlertAnswer::button(0));
    QCoro::waitFor(m_editing.editFile(missing, server));
    EXPECT_TRUE(m_prompter.asked().last().informativeText.startsWith(
        QStringLiteral("Failed to download 'gone.html' for editing: ")));
    // The failed download must not leave a session behind; the one counted is still page.html's.
    EXPECT_EQ(m_remote.sessionCount(), 1);
}

}  // namespace
