/*
 * Runs the help commands through the registry and checks what they leave behind: an address passed
 * to the opener, an alert, or new clipboard contents. The fixture joins settings in a temporary
 * folder with an in-memory clipboard, scripted answers and an opener that just records, so no
 * browser starts. Two tests stand apart from it: one reads the built help page, the other runs the
 * copied snippet in a real zsh.
 */
#include "Quillmast/model/tools/HelpCommands.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/tools/HelpAddresses.h"
#include "Quillmast/model/tools/TerminalFollowSetup.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class MemoryClipboard : public ClipboardAccess
{
public:
    ClipboardFormats read() const override { return formats; }
    // The whole set is replaced, so formats from an earlier copy don't survive beside the new
    // ones.
    void write(const ClipboardFormats& written) override { formats = written; }
    void clear() override { formats = {}; }

    ClipboardFormats formats;
};

const QString helpPage = QStringLiteral("/opt/quillmast/share/quillmast/help/index.html");

class HelpCommandsTest : public ::testing::Test
{
protected:
    // The body runs after all members are built, so m_registry can be used here although it is
    // declared last.
    HelpCommandsTest() { m_commands.registerOn(m_registry); }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};
    MemoryClipboard m_clipboard;
    QList<QUrl> m_opened;
    // Takes pointers to members above, so it has to stay below them: members are built from top to
    // bottom and destroyed in reverse.
    HelpCommands m_commands{{{&m_defaults},
                             &m_context,
                             &m_clipboard,
                             [this](const QUrl& address) { m_opened.append(address); },
                             helpPage,
                             [] { return QStringList(); }}};
    CommandRegistry m_registry;
};

struct AddressCase
{
    const char* name;
    CommandId command;
    const char* key;
    std::optional<QVariant> stored;
    std::optional<QString> opened;
};

class HelpAddressTest : public HelpCommandsTest, public ::testing::WithParamInterface<AddressCase>
{
};

TEST_P(HelpAddressTest, OpensTheSettingOrTheOwnPageAndNothingForAnInvalidAddress)
{
    if (GetParam().stored)
        m_defaults.set(QString::fromLatin1(GetParam().key), *GetParam().stored);

    // True is expected for the invalid addresses too, so the result doesn't tell whether anything
    // was opened.
    EXPECT_TRUE(m_registry.run(GetParam().command));

    if (GetParam().opened)
        EXPECT_EQ(m_opened, QList<QUrl>{QUrl(*GetParam().opened)});
    else
        EXPECT_EQ(m_opened, QList<QUrl>());
}

// Without a stored value the bundled page opens, with a fragment for bugs and features. A stored
// value takes its place even when it can't be used: the empty string, the address without a
// scheme, the one with a space in its host and the number 42 open nothing instead of falling back
// to the page.
INSTANTIATE_TEST_SUITE_P(
    Addresses, HelpAddressTest,
    ::testing::Values(
        AddressCase{"HelpDefault", CommandId::showHelp, "helpPageURL", std::nullopt, "file://" + helpPage},
        AddressCase{"BugDefault", CommandId::submitBug, "bugReportURL", std::nullopt,
                    "file://" + helpPage + "#report-a-bug"},
        AddressCase{"FeatureDefault", CommandId::requestFeature, "featureRequestURL", std::nullopt,
                    "file://" + helpPage + "#request-a-feature"},
        AddressCase{"HelpStored", CommandId::showHelp, "helpPageURL",
                    QVariant("https://help.example.org/guide"),
                    QStringLiteral("https://help.example.org/guide")},
        AddressCase{"BugStored", CommandId::submitBug, "bugReportURL",
                    QVariant("https://tracker.example.org/new?template=bug_report.yml"),
                    QStringLiteral("https://tracker.example.org/new?template=bug_report.yml")},
        AddressCase{"HelpNoScheme", CommandId::showHelp, "helpPageURL", QVariant("help.example.org/guide"),
                    std::nullopt},
        AddressCase{"BugEmpty", CommandId::submitBug, "bugReportURL", QVariant(""), std::nullopt},
        AddressCase{"FeatureBroken", CommandId::requestFeature, "featureRequestURL",
                    QVariant("https://exa mple.org/%zz"), std::nullopt},
        AddressCase{"HelpNotAString", CommandId::showHelp, "helpPageURL", QVariant(42), std::nullopt}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(HelpPageTest, IsInTheBuildTreeWithItsTwoSections)
{
    // The macro is joined to the path at compile time, so it must be a string literal, and the
    // page has to be built before this test runs.
    QFile page(QStringLiteral(QM_BINARY_DIR "/share/quillmast/help/index.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QByteArray html = page.readAll();
    // The default addresses for bugs and features end in these two ids, so page and commands have
    // to change together.
    EXPECT_TRUE(html.contains("id=\"report-a-bug\""));
    EXPECT_TRUE(html.contains("id=\"request-a-feature\""));
    EXPECT_TRUE(html.contains("Send Diagnostic Log to Developer..."));
    EXPECT_FALSE(html.contains("http://")) << "no address names a web site";
    EXPECT_FALSE(html.contains("https://")) << "no address names a web site";
}

// LC_ALL=C makes the loop split PWD into bytes. Letters, digits and / . _ ~ - are kept, and other
// bytes become % with two hex digits: a space gives %20, and an e with an acute accent, two bytes
// in UTF-8, gives %C3%A9. The pgrep guard ends the hook quietly when no such process runs, and &!
// detaches the hand-over so that the prompt doesn't wait for it.
const QStringList snippetLines{
    QStringLiteral("# Quillmast \u2014 follow this shell's directory in the active pane"),
    "__quillmast_follow() {",
    "  pgrep -x quillmast >/dev/null || return 0",
    "  local LC_ALL=C c out=\"\"",
    "  for c in ${(s::)PWD}; do",
    "    case $c in",
    "      ([A-Za-z0-9/._~-]) out+=$c ;;",
    "      (*) out+=$(printf '%%%02X' \"'$c\") ;;",
    "    esac",
    "  done",
    "  xdg-open \"quillmast://open?path=$out\" >/dev/null 2>&1 &!",
    "}",
    "autoload -Uz add-zsh-hook",
    "add-zsh-hook chpwd __quillmast_follow",
};

TEST_F(HelpCommandsTest, FollowTerminalDirectoryShowsItsTextsAndCopiesExactlyTheSnippet)
{
    // Proves that copying replaces the clipboard: the whole set is compared below, so a left-over
    // entry would fail the test.
    m_clipboard.formats.data.insert("text/uri-list", "file:///old\r\n");
    m_prompter.expect("Follow Terminal Directory", AlertAnswer::button(0));

    EXPECT_TRUE(m_registry.run(CommandId::showTerminalFollowSetup));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    const Alert& asked = m_prompter.asked().first();
    EXPECT_EQ(asked.style, AlertStyle::informational);
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Copy Snippet", "Close"}));
    EXPECT_EQ(asked.parentWindow, nullptr);
    EXPECT_EQ(
        asked.informativeText,
        "Quillmast can follow the working directory of a zsh shell in any external terminal.\n\nCopy the "
        "snippet below into your ~/.zshrc and open a new terminal window. Whenever you change directory in "
        "that shell, the active pane follows along (without stealing focus).\n\n"
            + snippetLines.join('\n'));
    ClipboardFormats expected;
    expected.data.insert("text/plain", snippetLines.join('\n').toUtf8());
    EXPECT_EQ(m_clipboard.formats, expected);
    // Fourteen parts also rule out a newline at the end, which would add an empty fifteenth.
    EXPECT_EQ(TerminalFollowSetup::snippet().split('\n').size(), 14);
}

TEST_F(HelpCommandsTest, CloseLeavesTheClipboardAlone)
{
    m_clipboard.formats.data.insert("text/plain", "kept");
    m_prompter.expect("Follow Terminal Directory", AlertAnswer::button(1));

    EXPECT_TRUE(m_registry.run(CommandId::showTerminalFollowSetup));

    EXPECT_EQ(m_clipboard.formats.data.value("text/plain"), QByteArray("kept"));
}

// The snippet in a real zsh, with pgrep and xdg-open of the test's own
// first on PATH: each change of folder hands over one link.
TEST(TerminalFollowSnippetTest, ZshSendsEachFolderPercentEncodedByteByByte)
{
    const QString zsh = QStandardPaths::findExecutable("zsh");
    // A missing zsh skips the test on a developer's machine but fails it where CI is set, so the
    // gap gets noticed there.
    if (zsh.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "zsh is missing (scripts/install-deps.sh installs it)";
        GTEST_SKIP() << "zsh is not installed";
    }
    test::TempDir dir;
    const QString log = dir("links.log");
    // Succeeds just for the arguments -x quillmast. Any other call would make the hook return
    // early, with no link written.
    dir.file("bin/pgrep", "#!/bin/sh\n[ \"$1\" = -x ] && [ \"$2\" = quillmast ]\n");
    dir.file("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$LINKS_LOG\"\n");
    QFile::setPermissions(dir("bin/pgrep"), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(dir("bin/xdg-open"), QFile::ReadOwner | QFile::ExeOwner);
    dir.file("snippet.zsh", TerminalFollowSetup::snippet().toUtf8());
    const QString blank = dir.mkdir("a b");
    const QString accented = dir.mkdir(QStringLiteral("\u00e9"));

    // The -f option keeps startup files such as ~/.zshrc out. The arguments after the script
    // become $0 to $3, so the folder names reach cd without being pasted into shell text.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", dir("bin") + ":" + environment.value("PATH"));
    environment.insert("LINKS_LOG", log);
    shell.setProcessEnvironment(environment);
    // The hand-over runs in the background: wait until both links are written.
    shell.start(zsh,
                {"-f", "-c",
                 "source \"$1\"; cd \"$2\"; cd \"$3\"; "
                 "until [[ -f $LINKS_LOG && $(wc -l < $LINKS_LOG) -ge 2 ]]; do sleep 0.05; done",
                 "zsh", dir("snippet.zsh"), blank, accented});
    // The shell loops until two links are logged, so a lost link shows up here as a timeout after
    // 60 seconds.
    ASSERT_TRUE(shell.waitForFinished(60000)) << shell.readAllStandardError().toStdString();
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    QFile links(log);
    ASSERT_TRUE(links.open(QIODevice::ReadOnly));
    QStringList sent = QString::fromUtf8(links.readAll()).split('\n', Qt::SkipEmptyParts);
    // The background jobs may finish in either order. Sorted, /%C3%A9 stands before /a%20b because
    // % has a lower code than a.
    sent.sort();
    // The path is expected unencoded, which holds as long as it has just characters the snippet
    // keeps.
    const QByteArray folder = QFile::encodeName(dir.path());
    EXPECT_EQ(sent,
              (QStringList{"quillmast://open?path=" + QString::fromLatin1(folder) + "/%C3%A9",
                           "quillmast://open?path=" + QString::fromLatin1(folder) + "/a%20b"}));
}

}  // namespace
