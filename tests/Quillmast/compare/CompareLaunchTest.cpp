/*
 * Tests how two files are chosen for a comparison and how they are handed to a tool or to the
 * built-in diff. The fixture gives the command its own folders for tools and copies and a callback
 * that records pairs instead of opening a diff. Tests mark rows or place cursors, run the command
 * or launch a comparison directly, and then read the recorded pair, the alert, or the arguments
 * that a small script wrote down. Several file names hold shell syntax, to show that paths are
 * passed on as data.
 */
#include "Quillmast/model/panecommands/CompareLaunch.h"

#include "Quillmast/model/diff/CompareTool.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QDir>
#include <QMutex>

#include <sys/stat.h>

namespace {

// A server whose "/srv/remote.txt" reads "from the server".
class ReadableServer : public test::FakeListingProvider
{
public:
    QByteArray read(const QString& path) override
    {
        if (path != QLatin1String("/srv/remote.txt"))
            throw TessalError::notFound(path);
        return QByteArrayLiteral("from the server");
    }
};

// Gives an empty result both for a file that cannot be opened and for an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CompareLaunchTest : public test::PaneToolsFixture
{
protected:
    CompareLaunchTest()
    {
        CompareLaunch::Services services;
        services.prompter = &m_prompter;
        services.defaults = &m_defaults;
        services.transfer = &m_engine;
        services.showBuiltInDiff = [this](const QString& left, const QString& right) {
            m_builtIn.append({left, right});
        };
        // Points at a test folder, so a comparison tool installed on the machine cannot change the
        // outcome.
        services.searchPath = m_tools.path();
        services.tempFolder = m_temp.path();
        m_compare = std::make_unique<CompareLaunch>(*m_window, services);
        m_compare->registerOn(m_registry);
    }

    // A tool on the search path that writes its arguments, each ended by NUL, to argsFile.
    void installTool(const QString& name)
    {
        // Written aside and renamed, so the test never reads half the arguments.
        const QByteArray args = m_out("args").toUtf8();
        // NUL is the one byte a path cannot hold, so arguments with spaces or newlines stay apart.
        // The path of the output stands in single quotes and must not contain one itself.
        const QString script = m_tools.file(name,
                                            "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + args + ".part' && mv '"
                                                + args + ".part' '" + args + "'\n");
        ::chmod(PathCodec::encode(script).constData(), 0755);
    }
    // The tool runs on its own, so this waits for its file and returns an empty list if none
    // appears in time.
    QStringList argumentsWritten()
    {
        if (!QTest::qWaitFor([this] { return QFileInfo::exists(m_out("args")); }))
            return {};
        QByteArray raw = contentOf(m_out("args"));
        // Drops the last NUL, since each argument ends with one: "a", NUL, "b", NUL would
        // otherwise split into three parts, the last one empty.
        raw.chop(1);
        QStringList arguments;
        for (const QByteArray& argument : raw.split('\0'))
            arguments.append(PathCodec::decode(argument));
        return arguments;
    }
    // Just writes to disk; a pane shows the file after its next refresh or navigation.
    QString makeFile(const QString& name, const QByteArray& content = "x")
    {
        QFile file(home(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        return home(name);
    }

    test::TempDir m_tools;
    test::TempDir m_out;
    test::TempDir m_temp;
    QList<QPair<QString, QString>> m_builtIn;
    std::unique_ptr<CompareLaunch> m_compare;
};

// The expected order is taken from the pane's own list of marked items, so the test does not
// depend on the order of the names given to select().
TEST_F(CompareLaunchTest, TheFirstTwoMarkedFilesAreComparedInTheBuiltInDiffByDefault)
{
    makeFile("c.txt");
    QCoro::waitFor(pane().refresh());
    select(pane(), {"a.txt", "b.txt", "c.txt"});
    const auto choice = CompareLaunch::choosePair(*m_window);
    ASSERT_TRUE(std::holds_alternative<CompareLaunch::Pair>(choice));
    const QList<FileItem> marked = pane().selectedItems();
    const auto& pair = std::get<CompareLaunch::Pair>(choice);
    EXPECT_EQ(pair.left.item.path(), marked.at(0).path());
    EXPECT_EQ(pair.right.item.path(), marked.at(1).path());

    // A stored value that names no known tool falls back to the built-in diff.
    m_defaults.set(CompareTools::compareToolKey, "noSuchTool");
    run(CommandId::compareFiles, [this] { return !m_builtIn.isEmpty(); });
    EXPECT_EQ(m_builtIn.first(), qMakePair(marked.at(0).path(), marked.at(1).path()));
}

TEST_F(CompareLaunchTest, WithoutAMarkedPairTheLeftPanesFileIsTheLeftSideWhicheverPaneIsActive)
{
    QDir(m_home.path()).mkpath("right");
    const QString rightFile = makeFile("right/r.txt");
    QCoro::waitFor(other().navigate(home("right")));
    // The right pane is active here, so a left side taken from the active pane would swap the pair
    // and fail the check.
    m_window->setActivePaneSide(PaneSide::right);
    cursorOn(m_window->rightPaneManager(), "r.txt");
    cursorOn(m_window->leftPaneManager(), "a.txt");
    run(CommandId::compareFiles, [this] { return !m_builtIn.isEmpty(); });
    EXPECT_EQ(m_builtIn.first(), qMakePair(home("a.txt"), rightFile));
}

struct RefusalCase
{
    // Empty when the test marks nothing and leaves the choice to the cursors.
    QStringList marked;
    // The row under the other pane's cursor; the active pane's is on the folder "sub".
    const char* otherCursor;
    const char* text;
};

class CompareRefusalTest : public CompareLaunchTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Each refusal shows one alert with its own text and must not reach the diff.
TEST_P(CompareRefusalTest, WhatCannotBeComparedIsSaid)
{
    cursorOn(pane(), "sub");
    select(pane(), GetParam().marked);
    other().setCursorIndex(rowOf(other(), QString::fromUtf8(GetParam().otherCursor)));
    m_prompter.expect("Visual Diff", AlertAnswer::button(0));
    run(CommandId::compareFiles, [] { return true; });
    EXPECT_EQ(m_prompter.asked().first().informativeText, QString::fromUtf8(GetParam().text));
    EXPECT_TRUE(m_builtIn.isEmpty());
}

// In the first case a folder is marked beside a file: it does not count as the second file, so the
// text speaks of one selected file. In the second case just a folder is marked, and the file under
// the other cursor does not rescue the choice.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CompareRefusalTest,
    ::testing::Values(
        RefusalCase{
            {"a.txt", "sub"},
            "sub",
            "Only one file is selected. Select a second file in the same pane (Space or Ctrl+click), or "
            "place a cursor on a file in the other pane."},
        RefusalCase{{"sub"}, "b.txt", "Folders can't be compared visually — select two files."},
        RefusalCase{{},
                    "",
                    "Select two files in one pane (Space or Ctrl+click), or place a cursor on a file in each "
                    "pane, then compare."},
        // The same file under both cursors is no pair.
        RefusalCase{
            {"b.txt"},
            "b.txt",
            "Only one file is selected. Select a second file in the same pane (Space or Ctrl+click), or "
            "place a cursor on a file in the other pane."}));

// One name looks like options, the other holds a newline, a command substitution and a quote. Each
// must arrive as one unchanged argument.
TEST_F(CompareLaunchTest, AToolGetsBothPathsAsTheirOwnArgumentsWhateverTheyHoldInThem)
{
    installTool("meld");
    // The stored tool fileMerge is run as the command "meld", which is why the script has that
    // name.
    m_defaults.set(CompareTools::compareToolKey, toRaw(CompareTool::fileMerge));
    const QString dashed = makeFile("-rf --help");
    const QString odd = makeFile("new\nline $(touch pwned) it's");
    QCoro::waitFor(pane().refresh());
    select(pane(), {"-rf --help", "new\nline $(touch pwned) it's"});

    run(CommandId::compareFiles, [] { return true; });

    const QList<FileItem> marked = pane().selectedItems();
    EXPECT_EQ(argumentsWritten(), (QStringList{marked.at(0).path(), marked.at(1).path()}));
    // The pane decides which of the two comes first, so just membership is checked.
    EXPECT_TRUE(QStringList({dashed, odd}).contains(marked.at(0).path()));
    EXPECT_FALSE(QFileInfo::exists(m_home.path() + "/pwned"));
}

// The user's command is shell text, but the paths must not become part of it: the first name would
// end a quoted string, the second holds a substitution and a newline.
TEST_F(CompareLaunchTest, TheCustomCommandGetsThePathsAsPositionalParametersNeverAsShellText)
{
    installTool("mytool");
    m_defaults.set(CompareTools::compareToolKey, toRaw(CompareTool::custom));
    m_defaults.set(CompareTools::customCommandKey,
                   "  '" + m_tools("mytool") + "' --left {left} --right {right}\n");
    const QString left = makeFile("x' ; touch pwned ; '");
    const QString right = makeFile("$(touch pwned2)\n-z");
    // Has no callback for the built-in diff, so a fallback could not be mistaken for the tool's
    // run.
    CompareLaunch direct(
        *m_window, {&m_prompter, &m_defaults, &m_engine, {}, {}, m_tools.path(), m_temp.path(), nullptr});

    QCoro::waitFor(direct.launchCompare(left, right));

    EXPECT_EQ(argumentsWritten(), (QStringList{"--left", left, "--right", right}));
    EXPECT_FALSE(QFileInfo::exists(m_home.path() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(m_home.path() + "/pwned2"));
}

TEST(CompareToolTextsTest, TheShellTextNamesOnlyThePositionalParameters)
{
    // A command without placeholders gets both paths appended, left first. With placeholders,
    // {left} becomes "$1" and {right} becomes "$2", in any order and as often as they occur.
    EXPECT_EQ(CompareTools::customShellText("opendiff"), "opendiff \"$1\" \"$2\"");
    EXPECT_EQ(CompareTools::customShellText("tool -r {right} -l {left} {left}"),
              "tool -r \"$2\" -l \"$1\" \"$1\"");
    // sh -c takes the first argument after the text as $0. The fixed name fills that place, so
    // that "/a b" becomes $1 and "/c" becomes $2.
    EXPECT_EQ(CompareTools::customShellArguments("t", "/a b", "/c"),
              (QStringList{"-c", "t \"$1\" \"$2\"", "quillmast-compare", "/a b", "/c"}));
    EXPECT_EQ(compareToolFromRaw("beyondCompare"), CompareTool::beyondCompare);
    EXPECT_EQ(compareToolFromRaw("BuiltIn"), std::nullopt);
}

// Goes through three failures in a row: tool not found, no command entered, and a tool that cannot
// start. Button 0 opens the built-in diff and button 1 declines, so the recorded pairs go from 1
// to 1 to 2.
TEST_F(CompareLaunchTest, AMissingToolOrCommandOffersTheBuiltInDiff)
{
    m_defaults.set(CompareTools::compareToolKey, toRaw(CompareTool::kaleidoscope));
    m_prompter.expect("KDiff3 isn’t installed", AlertAnswer::button(0));
    QCoro::waitFor(m_compare->launchCompare("/l", "/r"));
    EXPECT_EQ(
        m_prompter.asked().last().informativeText,
        "Its command-line tool (kdiff3) wasn’t found. Install it, or pick another compare tool in Settings > "
        "External Tools.");
    EXPECT_EQ(m_builtIn, (QList<QPair<QString, QString>>{{"/l", "/r"}}));

    m_defaults.set(CompareTools::compareToolKey, toRaw(CompareTool::custom));
    // A command made of blanks counts as none.
    m_defaults.set(CompareTools::customCommandKey, "   ");
    m_prompter.expect("No custom compare command", AlertAnswer::button(1));
    QCoro::waitFor(m_compare->launchCompare("/l", "/r"));
    EXPECT_EQ(m_builtIn.size(), 1);

    // A tool that is there but cannot run.
    m_tools.file("kompare", "#!/no/such/interpreter\n");
    ::chmod(PathCodec::encode(m_tools("kompare")).constData(), 0755);
    // The file is found and executable, but its interpreter does not exist, so the start itself
    // fails and a different alert appears.
    m_defaults.set(CompareTools::compareToolKey, toRaw(CompareTool::beyondCompare));
    m_prompter.expect("Kompare (kompare) couldn’t start", AlertAnswer::button(0));
    QCoro::waitFor(m_compare->launchCompare("/l", "/r"));
    EXPECT_EQ(m_builtIn.size(), 2);
}

// A server path handed on as it is would name some local file at /srv/remote.txt. The content must
// be fetched into a new folder first, and the copy keeps its file name.
TEST_F(CompareLaunchTest, AServerFileIsComparedAsAPrivateLocalCopyNeverAsTheSameLocalPath)
{
    auto server = std::make_shared<ReadableServer>();
    server->setFolder(
        "/srv", test::FakeFolder{{test::fileItem("remote.txt", 15, false, "/srv")}, nullptr, 0, nullptr});
    QCoro::waitFor(other().switchProvider(server, "/srv", std::nullopt, false));
    cursorOn(other(), "remote.txt");
    cursorOn(pane(), "a.txt");

    run(CommandId::compareFiles, [this] { return !m_builtIn.isEmpty(); });

    // The other pane's file is the second of the pair, so this is the downloaded copy.
    const QString copy = m_builtIn.first().second;
    EXPECT_EQ(m_builtIn.first().first, home("a.txt"));
    EXPECT_TRUE(copy.startsWith(m_temp.path() + "/qm-compare-")) << copy.toStdString();
    EXPECT_TRUE(copy.endsWith("/remote.txt"));
    EXPECT_EQ(contentOf(copy), "from the server");
    struct stat folder;
    ASSERT_EQ(::stat(PathCodec::encode(QFileInfo(copy).path()).constData(), &folder), 0);
    // Mode 0700: other users of the machine cannot open the folder that holds the copy.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

}  // namespace
