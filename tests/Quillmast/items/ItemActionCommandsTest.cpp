/*
 * Tests the commands that copy an item's name, path or URL, reveal it, open web addresses and
 * start an external terminal. The commands are built with an in-memory clipboard and lambdas that
 * record reveals and opened URLs, then run through the command registry, so the tests compare what
 * arrived in those recorders. Starting a terminal is tested with a real shell script that reports
 * its working folder to a file the test waits for. Which program gets chosen is tested separately,
 * from the settings and a search path, without starting it.
 */
#include "Quillmast/model/items/ItemActionCommands.h"

#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/platform/ExternalTerminal.h"
#include "Quillmast/model/platform/ExternalTerminalApp.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Keeps the last written set of formats. A write replaces the whole set, so a format missing from
// the new one is gone, which the URL test relies on.
class MemoryClipboard : public ClipboardAccess
{
public:
    ClipboardFormats read() const override { return m_formats; }
    void write(const ClipboardFormats& formats) override { m_formats = formats; }
    void clear() override { m_formats = {}; }

    // Gives empty bytes both when there is no plain text and when the text itself is empty.
    QByteArray text() const { return m_formats.data.value(QStringLiteral("text/plain")); }

private:
    ClipboardFormats m_formats;
};

// A program that writes its working folder and argument count to a file.
QString writeStubTerminal(const QString& folder, const QString& name, const QString& report)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // The report is written under a temporary name and then renamed, so once it exists it is
    // complete and a waiting test can't read half of it. The path stands between single quotes in
    // the script and must not contain one itself.
    script.write("#!/bin/sh\n{ pwd; echo \"$#\"; } > '" + report.toUtf8() + ".tmp'\nmv '" + report.toUtf8()
                 + ".tmp' '" + report.toUtf8() + "'\n");
    // Closing flushes the text and ends write access before the script can be started.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Runs the commands against recorders. The services keep pointers to the clipboard and the
// terminal, so those members must outlive the commands.
class ItemActionCommandsTest : public test::PaneToolsFixture
{
protected:
    ItemActionCommandsTest()
    {
        ItemActionCommands::Services services;
        services.clipboard = &m_clipboard;
        services.reveal = [this](const QString& path) { m_revealed.append(path); };
        services.openUrl = [this](const QUrl& url) { m_opened.append(url); };
        services.terminal = &m_terminal;
        m_commands = std::make_unique<ItemActionCommands>(*m_window, std::move(services));
        m_commands->registerOn(m_registry);
    }

    // Passes the argument in a context and returns the registry's answer, which is false for a
    // refused command. It hides the fixture's own run, which takes a condition to wait for.
    bool run(CommandId command, const QString& argument = {})
    {
        CommandContext context;
        context.argument = argument;
        return m_registry.run(command, context);
    }

    MemoryClipboard m_clipboard;
    QStringList m_revealed;
    QList<QUrl> m_opened;
    // Just a path at this point: the terminal folder test creates the folder before it puts a
    // program there.
    QString m_bin = home("bin");
    // The lambda is asked for the search path and returns the test's own bin folder, so the result
    // doesn't depend on the terminals installed on the machine.
    ExternalTerminal m_terminal{{&m_defaults, &m_prompter, {}, [this] { return m_bin; }, nullptr}};
    // Declared last so that it is destroyed first, while the clipboard and the terminal it points
    // to still exist.
    std::unique_ptr<ItemActionCommands> m_commands;
};

TEST_F(ItemActionCommandsTest, NameAndPathReachTheClipboardAsTheFilesOwnBytes)
{
    // The byte E9 followed by a plain letter or a space is not valid UTF-8, so the name survives
    // only if the codec carries it through QString and back unchanged.
    const QByteArray name("r\xE9sum\xE9 2.txt");
    // QFile would write the name as UTF-8; the bytes go through the codec.
    const int made = ::creat(PathCodec::encode(home(PathCodec::decode(name))).constData(), 0644);
    ASSERT_GE(made, 0);
    ::close(made);
    // The file was made behind the pane's back, so the pane must list the folder again before the
    // cursor can go to it.
    QCoro::waitFor(pane().refresh());
    cursorOn(pane(), PathCodec::decode(name));

    ASSERT_TRUE(run(CommandId::copyItemName));
    EXPECT_EQ(m_clipboard.text(), name);
    ASSERT_TRUE(run(CommandId::copyPathToClipboard, ItemActionCommands::itemArgument));
    EXPECT_EQ(m_clipboard.text(), PathCodec::encode(m_home.path()) + '/' + name);
    // Without the argument it is the main menu's Copy Path: the folder shown.
    ASSERT_TRUE(run(CommandId::copyPathToClipboard));
    EXPECT_EQ(m_clipboard.text(), PathCodec::encode(m_home.path()));
}

TEST_F(ItemActionCommandsTest, TheItemActionsWantExactlyOneItemThatIsNotTheParentEntry)
{
    // With two items selected the item commands are unavailable, but Copy Path without the
    // argument stays available because it concerns the folder shown.
    select(pane(), {"a.txt", "b.txt"});
    EXPECT_FALSE(m_registry.isAvailable(CommandId::copyItemName));
    EXPECT_FALSE(m_registry.isAvailable(CommandId::showInFileManager));
    CommandContext item;
    item.argument = ItemActionCommands::itemArgument;
    EXPECT_FALSE(m_registry.isAvailable(CommandId::copyPathToClipboard, item));
    EXPECT_TRUE(m_registry.isAvailable(CommandId::copyPathToClipboard));

    QCoro::waitFor(pane().navigate(home("sub")));
    // In a subfolder row 0 is the parent entry, which doesn't count as an item.
    pane().setCursorIndex(0);
    EXPECT_FALSE(m_registry.isAvailable(CommandId::copyItemName));
}

TEST_F(ItemActionCommandsTest, ShowInFileManagerRevealsALocalItemAndNothingOnAServer)
{
    cursorOn(pane(), "sub");
    ASSERT_TRUE(run(CommandId::showInFileManager));
    EXPECT_EQ(m_revealed, QStringList{home("sub")});

    showServer(pane());
    cursorOn(pane(), "remote.txt");
    EXPECT_FALSE(run(CommandId::showInFileManager));
    // The one entry is the reveal of "sub" from above; the server item added none.
    EXPECT_EQ(m_revealed.size(), 1);
}

TEST_F(ItemActionCommandsTest, CopyUrlPutsOneLinePerAddressAndNothingForNone)
{
    // The clipboard starts with a file list, so the first half can show that a refused copy leaves
    // it alone and the second that a successful copy replaces it.
    m_clipboard.write({{{QStringLiteral("text/uri-list"), QByteArray("file:///x\r\n")}}});

    EXPECT_FALSE(run(CommandId::copyItemURL, ""));
    EXPECT_EQ(m_clipboard.read().data.keys(), QStringList{"text/uri-list"});

    ASSERT_TRUE(run(CommandId::copyItemURL, "https://a.example/1\nhttps://a.example/2\nhttps://a.example/3"));
    // The lines are joined by a newline with none after the last.
    EXPECT_EQ(m_clipboard.text(), "https://a.example/1\nhttps://a.example/2\nhttps://a.example/3");
    EXPECT_FALSE(m_clipboard.read().data.contains(QStringLiteral("text/uri-list")));
}

// One address and whether it should open.
struct UrlCase
{
    const char* text;
    bool opens;
};

class OpenUrlTest : public ItemActionCommandsTest, public ::testing::WithParamInterface<UrlCase>
{
};

TEST_P(OpenUrlTest, OnlyWebAddressesOpen)
{
    EXPECT_EQ(run(CommandId::openItemURL, QString::fromUtf8(GetParam().text)), GetParam().opens);
    // Checks the opener as well as the result: a refused address must not have been handed on.
    EXPECT_EQ(m_opened.size(), GetParam().opens ? 1 : 0);
}

// The scheme may be in capitals, but a web scheme without a host is refused, as are a plain path
// and an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, OpenUrlTest,
                         ::testing::Values(UrlCase{"https://bucket.example/k?X-Amz-Expires=3600", true},
                                           UrlCase{"HTTP://host.example/a%20b", true},
                                           UrlCase{"file:///etc/passwd", false},
                                           UrlCase{"javascript:alert(1)", false},
                                           UrlCase{"ftp://host.example/x", false},
                                           UrlCase{"https:///no-host", false},
                                           UrlCase{"/home/user/file.txt", false}, UrlCase{"", false}));

// One selection and the folder the terminal should start in.
struct TerminalCase
{
    // Becomes part of the test's name, where GoogleTest wants letters, digits and underscores.
    const char* name;
    // A single name gets the cursor; several are selected.
    QStringList selected;
    // Relative to the test's home folder; empty means the home folder itself.
    const char* folder;
};

class TerminalFolderTest : public ItemActionCommandsTest, public ::testing::WithParamInterface<TerminalCase>
{
};

TEST_P(TerminalFolderTest, TheTerminalStartsInTheFolderWithNoArguments)
{
    const TerminalCase& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(m_bin));
    const QString report = home("report");
    // No choice is set in the defaults here, so the desktop's own terminal is looked for, and this
    // is the name it is found under.
    writeStubTerminal(m_bin, "x-terminal-emulator", report);
    // The space and the non-ASCII letter show that the folder reaches the program whole, neither
    // split nor re-encoded.
    ASSERT_TRUE(QDir().mkpath(home("with space \xC3\xA9")));
    QCoro::waitFor(pane().refresh());
    if (c.selected.size() == 1)
        cursorOn(pane(), c.selected.first());
    else
        select(pane(), c.selected);

    ASSERT_TRUE(run(CommandId::openInExternalTerminal));

    // The terminal runs as a separate process, so its report turns up some time after the command
    // has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(report); }));
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString expected = c.folder[0] ? home(QString::fromUtf8(c.folder)) : m_home.path();
    // The first line is the working folder and the second the argument count, so for "a.txt" this
    // is the home path, a newline, "0" and a newline.
    EXPECT_EQ(written.readAll(), PathCodec::encode(expected) + "\n0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalFolderTest,
    ::testing::Values(TerminalCase{"singleFolder", {"with space \xC3\xA9"}, "with space \xC3\xA9"},
                      TerminalCase{"fileUsesThePanesFolder", {"a.txt"}, ""},
                      TerminalCase{"twoFoldersUseThePanesFolder", {"sub", "empty"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemActionCommandsTest, NoTerminalOnAServerPane)
{
    showServer(pane());

    EXPECT_FALSE(m_registry.isAvailable(CommandId::openInExternalTerminal));
}

struct ChoiceCase
{
    const char* name;
    // Empty leaves the setting unset.
    const char* choice;
    QStringList programsOnPath;
    bool customExists;
    // A program name in the bin folder, "custom" for the custom path, or empty when no program
    // should be found.
    const char* expected;
};

class TerminalChoiceTest : public test::PaneFixture, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(TerminalChoiceTest, TheChoiceThenTheDesktopsTerminalThenAKnownOne)
{
    const ChoiceCase& c = GetParam();
    const QString bin = m_dir.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const QString& program : c.programsOnPath)
        writeStubTerminal(bin, program, m_dir.path() + "/unused");
    if (c.choice[0])
        m_defaults.set(ExternalTerminal::choiceKey, QString::fromUtf8(c.choice));
    const QString custom = m_dir.path() + "/my term";
    // Set in every case, though the file exists only where customExists is true.
    m_defaults.set(ExternalTerminal::customAppPathKey, custom);
    if (c.customExists)
        writeStubTerminal(m_dir.path(), "my term", m_dir.path() + "/unused");

    // The search path begins with an entry that is not absolute; the program must still be found
    // in the folder after it.
    const std::optional<QString> program = ExternalTerminal::program(m_defaults, "relative:" + bin);

    if (!c.expected[0]) {
        EXPECT_EQ(program, std::nullopt);
        return;
    }
    const QString expected = QString::fromUtf8(c.expected);
    EXPECT_EQ(program, expected == "custom" ? custom : bin + '/' + expected);
}

// A recognised choice is binding: with "ghostty" or a missing custom program the result is none,
// although xterm is there. A choice that isn't recognised on this platform, such as "hyper" or
// "iterm", counts as no choice, and the search finds konsole.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalChoiceTest,
    ::testing::Values(
        ChoiceCase{"desktopsOwnFirst", "", {"xterm", "x-terminal-emulator"}, false, "x-terminal-emulator"},
        ChoiceCase{"knownOneAfter", "terminal", {"xterm"}, false, "xterm"},
        ChoiceCase{"noneFound", "", {}, false, ""},
        ChoiceCase{"customProgram", "other", {"xterm"}, true, "custom"},
        ChoiceCase{"customMissingIsNotReplaced", "other", {"xterm"}, false, ""},
        ChoiceCase{"unknownChoiceReadsAsTheDesktops", "hyper", {"konsole"}, false, "konsole"},
        ChoiceCase{"itermReadsAsTheDesktops", "iterm", {"konsole"}, false, "konsole"},
        ChoiceCase{"warpsLinuxProgram", "warp", {"xterm", "warp-terminal"}, false, "warp-terminal"},
        ChoiceCase{"ghosttyMissing", "ghostty", {"xterm"}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemActionCommandsTest, AChosenDesktopEntryRunsTheProgramOfItsExecLine)
{
    const QString bin = m_dir.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    writeStubTerminal(bin, "foot", m_dir.path() + "/unused");
    const QString entry = m_dir.path() + "/my term.desktop";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The program isn't the first word here: env and the assignment before it and the option after
    // it must be dropped, which leaves "foot" to be looked up in the search path.
    file.write("[Desktop Entry]\nType=Application\nName=Foot\nExec=env A=1 foot --server\n");
    file.close();
    m_defaults.set(ExternalTerminal::choiceKey, ExternalTerminal::otherChoice);
    m_defaults.set(ExternalTerminal::customAppPathKey, entry);

    // The app's location is the entry file itself, while the program to start is the one its Exec
    // line names.
    EXPECT_EQ(ExternalTerminalApps::appURL(ExternalTerminalApp::other, m_defaults, bin), entry);
    EXPECT_EQ(ExternalTerminal::program(m_defaults, bin), bin + "/foot");
    // This search path has no foot, so the entry alone is not enough.
    EXPECT_EQ(ExternalTerminal::program(m_defaults, m_dir.path() + "/empty"), std::nullopt);
    EXPECT_EQ(ExternalTerminalApps::displayName(ExternalTerminalApp::warp), QStringLiteral("Warp"));
    EXPECT_EQ(externalTerminalAppFromRaw(QStringLiteral("ghostty")), ExternalTerminalApp::ghostty);
}

TEST_F(ItemActionCommandsTest, AMissingTerminalIsExplainedAndNothingStarts)
{
    // The custom program is chosen but no path to one is set, so there is nothing to start.
    m_defaults.set(ExternalTerminal::choiceKey, ExternalTerminal::otherChoice);
    m_prompter.expect(QStringLiteral("The chosen terminal app isn\u2019t available"), AlertAnswer::button(0));

    // The command still counts as run; the problem is told in the alert.
    ASSERT_TRUE(run(CommandId::openInExternalTerminal));

    // The alert may come after the command has returned, so wait until the expected prompt has
    // been answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("Choose a terminal app in Settings > External Tools."));
}

}  // namespace
