/*
 * Exercises ExternalToolsSettings from start to launch: filling the list with programs found in
 * given folders, storing it, choosing a tool for an extension, editing and reordering, and running
 * tools on files. The fixture supplies temporary folders, a settings file and a notification
 * center whose posts are counted, so the tests can compare the object, the stored data and the
 * notifications. Launch tests run real scripts that record their arguments in a file, and then
 * wait for that file. The last test stands outside the fixture and gives the process its own
 * desktop application database, which has to be in place before the first lookup.
 */
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"

#include "Quillmast/model/externaltools/ExternalToolError.h"
#include "Quillmast/model/opening/F4Editor.h"
#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A program that writes the arguments it got, each ended by a NUL, next to itself.
QString recordingProgram(test::TempDir& dir, const QString& relative)
{
    // The NUL keeps arguments apart even when a path holds a newline. The script writes to a
    // temporary name and renames it at the end, so a reader that sees the .args file sees a
    // complete one.
    const QString path
        = dir.file(relative, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    chmod(PathCodec::encode(path).constData(), 0755);
    return path;
}

// What the recording program at path got; none when it did not run in time.
std::optional<QStringList> recordedArguments(const QString& program)
{
    const QString record = program + QStringLiteral(".args");
    // Keeps the event loop running while it polls, for at most 10000 ms. Existence is a sufficient
    // sign because of the rename in the script.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 10000))
        return std::nullopt;
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList arguments;
    const QByteArray bytes = file.readAll();
    for (const QByteArray& argument : bytes.split('\0'))
        arguments.append(PathCodec::decode(argument));
    // Each argument ends with a NUL, so the split leaves an empty piece after the last one: "a",
    // NUL, "b", NUL gives a, b and an empty entry, which is dropped here.
    arguments.removeLast();
    // Removed so that a later launch of the same program cannot be answered by the old record.
    QFile::remove(record);
    return arguments;
}

// The path is merely made up from the name, so a test that launches a tool sets its own path
// first. Without extensions the tool handles every file.
ExternalTool makeTool(const QString& name, const QStringList& extensions = {}, bool isDefault = false,
                      bool inMenu = true)
{
    return {QUuid::createUuid(),
            name,
            QStringLiteral("/opt/") + name,
            QStringLiteral("{file}"),
            QSet<QString>(extensions.begin(), extensions.end()),
            inMenu,
            isDefault};
}

// The message of what a launch threw, none when it started; QCoro::waitFor
// would never return from a task that throws.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> task)
{
    // Only OpeningError becomes a value. An exception of another type would still leave this
    // coroutine as a throw, with the effect on waitFor described above.
    try {
        co_await task;
    } catch (const OpeningError& error) {
        co_return error.message();
    }
    co_return std::nullopt;
}

// Lets a plain test body wait for the coroutine. The task is moved along because a QCoro task
// cannot be copied.
std::optional<QString> toolErrorOf(QCoro::Task<> task)
{
    return QCoro::waitFor(failureOf(std::move(task)));
}

QStringList namesOf(const QList<ExternalTool>& tools)
{
    QStringList names;
    for (const ExternalTool& tool : tools)
        names.append(tool.name);
    return names;
}

class ExternalToolsSettingsTest : public ::testing::Test
{
protected:
    // The observer is registered before a store exists, so a notification sent while a store is
    // being constructed would be counted too.
    ExternalToolsSettingsTest()
        : m_defaults(m_dir(QStringLiteral("defaults.json")))
        , m_observer(m_center.addObserver(ExternalToolsSettings::externalToolsChanged, nullptr,
                                          [this](const Notification&) { ++m_posts; }))
    {
        m_localBin = m_places.mkdir(QStringLiteral("local/bin"));
        m_bin = m_places.mkdir(QStringLiteral("bin"));
    }

    // Stands in for a program installed at one of the fixed places.
    QString install(const QString& folder, const QString& name)
    {
        // The folder is absolute but m_places.file takes a path below its own root, so the root is
        // cut off first: the bin folder and "code" become bin/code.
        const QString path = m_places.file(
            QDir(m_places.path()).relativeFilePath(folder) + QLatin1Char('/') + name, "#!/bin/sh\n");
        chmod(PathCodec::encode(path).constData(), 0755);
        return path;
    }

    // Each call builds a new store on the same defaults, which acts as a restart: what it returns
    // comes from stored data and not from the memory of an earlier store.
    std::unique_ptr<ExternalToolsSettings> make()
    {
        // The order is the search order: a program present in both folders is taken from
        // m_localBin.
        return std::make_unique<ExternalToolsSettings>(m_defaults, m_center, QStringList{m_localBin, m_bin});
    }

    // A store holding tools, seeded with nothing.
    std::unique_ptr<ExternalToolsSettings> holding(const QList<ExternalTool>& tools)
    {
        // Written before the store is made, because the constructor reads it. With an empty list
        // the store still fills itself with the programs that are installed.
        m_defaults.set(ExternalToolsSettings::toolsKey, ExternalTool::encode(tools));
        return make();
    }

    // Reads the defaults directly, past the store. Missing and unreadable data both come back as
    // an empty list, so tests that need to tell them apart look at the raw bytes.
    QList<ExternalTool> stored() const
    {
        return ExternalTool::decode(m_defaults.data(ExternalToolsSettings::toolsKey).value_or(QByteArray()))
            .value_or(QList<ExternalTool>());
    }

    // Declared first, so it is in place before the other members are built and goes away after
    // them.
    test::ScopedHome m_home;
    test::TempDir m_dir;
    test::TempDir m_places;
    QString m_localBin;
    QString m_bin;
    UserDefaults m_defaults;
    NotificationCenter m_center;
    int m_posts = 0;
    // Must stay last: it is built when the center and the counter exist, and destroyed before
    // them, so its callback cannot reach a dead member.
    NotificationToken m_observer;
};

TEST_F(ExternalToolsSettingsTest, AnEmptyListIsSeededWithTheProgramsFoundAtTheFixedPlacesWithoutPosting)
{
    const QString code = install(m_bin, QStringLiteral("code"));
    install(m_bin, QStringLiteral("x-terminal-emulator"));
    // The same program as in m_bin, and the copy expected below because m_localBin is searched
    // first.
    const QString terminal = install(m_localBin, QStringLiteral("x-terminal-emulator"));
    // Not a program: not installed.
    m_places.file(QStringLiteral("bin/subl"), "text");

    const auto settings = make();

    // The order does not follow the folders: code lies in the second one and still comes before
    // the terminal from the first. The assertion also guards the two at() calls below.
    ASSERT_EQ(namesOf(settings->tools()),
              (QStringList{QStringLiteral("Visual Studio Code"), QStringLiteral("Terminal")}));
    const ExternalTool& seededCode = settings->tools().at(0);
    EXPECT_EQ(seededCode.path, code);
    EXPECT_EQ(seededCode.arguments, QStringLiteral("{file}"));
    // Seeding and discovery give the same program different extensions. Here there are nine
    // without xml, while the discovery test expects xml to be present.
    EXPECT_EQ(seededCode.extensions.size(), 9);
    EXPECT_TRUE(seededCode.extensions.contains(QStringLiteral("swift")));
    EXPECT_FALSE(seededCode.extensions.contains(QStringLiteral("xml")));
    EXPECT_TRUE(seededCode.showInContextMenu);
    EXPECT_FALSE(seededCode.isDefault);
    const ExternalTool& seededTerminal = settings->tools().at(1);
    EXPECT_EQ(seededTerminal.path, terminal);
    EXPECT_EQ(seededTerminal.arguments, QString());
    EXPECT_EQ(seededTerminal.extensions,
              (QSet<QString>{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh")}));
    EXPECT_EQ(stored(), settings->tools());
    EXPECT_EQ(m_posts, 0);
}

TEST_F(ExternalToolsSettingsTest, NothingInstalledStoresAnEmptyListAndAStoredListIsKept)
{
    // The store is dropped at once, so the constructor alone must have written the list.
    make();
    EXPECT_EQ(m_defaults.data(ExternalToolsSettings::toolsKey), QByteArray("[]"));

    install(m_bin, QStringLiteral("subl"));
    const ExternalTool mine = makeTool(QStringLiteral("mine"));
    // The program installed just before does not appear, since a stored list with at least one
    // tool is taken as it is.
    EXPECT_EQ(holding({mine})->tools(), QList<ExternalTool>{mine});
    // A list the user emptied gets the installed programs back.
    EXPECT_EQ(namesOf(holding({})->tools()), QStringList{QStringLiteral("Sublime Text")});
}

TEST_F(ExternalToolsSettingsTest, AnUnreadableListIsKeptAsideBeforeTheSeededOneIsStored)
{
    install(m_bin, QStringLiteral("subl"));
    // This is valid JSON, but the id does not parse and most keys are missing, so the list as a
    // whole cannot be decoded.
    const QByteArray unreadable = "[{\"id\":\"not an id\",\"name\":\"lost\"}]";
    m_defaults.set(ExternalToolsSettings::toolsKey, unreadable);

    const auto settings = make();

    // The bytes are kept exactly as they were under a second key, because toolsKey itself is
    // overwritten by the seeded list.
    EXPECT_EQ(m_defaults.data(ExternalToolsSettings::unreadableKey), unreadable);
    EXPECT_EQ(namesOf(stored()), QStringList{QStringLiteral("Sublime Text")});
    // The next start reads the seeded list and leaves the kept value alone.
    settings->addTool(makeTool(QStringLiteral("more")));
    EXPECT_EQ(namesOf(make()->tools()),
              (QStringList{QStringLiteral("Sublime Text"), QStringLiteral("more")}));
    EXPECT_EQ(m_defaults.data(ExternalToolsSettings::unreadableKey), unreadable);
}

TEST_F(ExternalToolsSettingsTest, ExtensionDefaultsDropIdsThatDoNotParseAndRoundTrip)
{
    const ExternalTool tool = makeTool(QStringLiteral("t"));
    // One valid id, one text that is no id and one number. Only the first survives. Bad entries
    // are dropped singly here, whereas a bad record in the tool list rejects all of it.
    m_defaults.set(ExternalToolsSettings::extensionDefaultsKey,
                   QByteArray("{\"txt\":\"") + tool.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()
                       + "\",\"md\":\"nope\",\"c\":7}");
    const auto settings = holding({tool});
    EXPECT_EQ(settings->extensionDefaults(), (QHash<QString, QUuid>{{QStringLiteral("txt"), tool.id}}));

    // The extension is put in lower case before it is used as a key: "MD" is stored as md, and
    // "Txt" below finds the entry txt.
    settings->setDefaultTool(tool.id, QStringLiteral("MD"));
    // Exactly one post also shows that dropping the bad entries while loading sent none.
    EXPECT_EQ(m_posts, 1);
    EXPECT_EQ(make()->extensionDefaults(),
              (QHash<QString, QUuid>{{QStringLiteral("txt"), tool.id}, {QStringLiteral("md"), tool.id}}));
    // No tool means that the entry for this extension is removed.
    settings->setDefaultTool(std::nullopt, QStringLiteral("Txt"));
    EXPECT_EQ(make()->extensionDefaults(), (QHash<QString, QUuid>{{QStringLiteral("md"), tool.id}}));
}

TEST_F(ExternalToolsSettingsTest, TheDefaultToolIsTheExtensionsChoiceThenTheFirstF4ToolThatHandlesIt)
{
    const ExternalTool chosen = makeTool(QStringLiteral("chosen"));
    const ExternalTool text = makeTool(QStringLiteral("text"), {QStringLiteral("txt")}, true);
    const ExternalTool all = makeTool(QStringLiteral("all"), {}, true);
    const ExternalTool notF4 = makeTool(QStringLiteral("notF4"), {QStringLiteral("txt")});
    // notF4 comes first and handles txt, so it would win if the isDefault flag were ignored.
    // chosen handles everything but lacks the flag, so it can win only through an entry for the
    // extension.
    const auto settings = holding({notF4, chosen, text, all});

    EXPECT_EQ(settings->defaultTool(QStringLiteral("TXT"))->name, QStringLiteral("text"));
    // text does not handle pdf, so the search goes on to all, which has no extensions and takes
    // every file.
    EXPECT_EQ(settings->defaultTool(QStringLiteral("pdf"))->name, QStringLiteral("all"));
    settings->setDefaultTool(chosen.id, QStringLiteral("txt"));
    EXPECT_EQ(settings->defaultTool(QStringLiteral("txt"))->name, QStringLiteral("chosen"));
    // An entry naming a removed tool falls through.
    settings->removeTool(chosen.id);
    EXPECT_EQ(settings->defaultTool(QStringLiteral("txt"))->name, QStringLiteral("text"));
    // Removing a tool also removes the extension entries that point to it, so no dead id stays
    // behind.
    EXPECT_TRUE(settings->extensionDefaults().isEmpty());
    settings->removeTool(all.id);
    // The one tool left with the flag is text, which handles only txt, so there is no default for
    // pdf.
    EXPECT_FALSE(settings->defaultTool(QStringLiteral("pdf")));
}

TEST_F(ExternalToolsSettingsTest, TheContextMenuGetsTheShownToolsThatHandleTheExtensionInOrder)
{
    // hidden handles txt and carries the default flag, yet it must stay out because it is not
    // shown in the menu. all appears in both results, at its place in the stored order.
    const auto settings = holding({makeTool(QStringLiteral("hidden"), {QStringLiteral("txt")}, true, false),
                                   makeTool(QStringLiteral("dotted"), {QStringLiteral(".txt")}),
                                   makeTool(QStringLiteral("pdf"), {QStringLiteral("pdf")}),
                                   makeTool(QStringLiteral("all"))});
    EXPECT_EQ(namesOf(settings->tools(QStringLiteral("txt"))),
              (QStringList{QStringLiteral("dotted"), QStringLiteral("all")}));
    EXPECT_EQ(namesOf(settings->tools(QStringLiteral("PDF"))),
              (QStringList{QStringLiteral("pdf"), QStringLiteral("all")}));
}

TEST_F(ExternalToolsSettingsTest, ChangesAreStoredAndPostedAndAnUnknownUpdateIsNot)
{
    const ExternalTool a = makeTool(QStringLiteral("a"));
    const auto settings = holding({a});
    ExternalTool renamed = a;
    renamed.name = QStringLiteral("renamed");
    // The tool is found by its id, so a changed name replaces the record instead of adding one.
    settings->updateTool(renamed);
    EXPECT_EQ(stored(), QList<ExternalTool>{renamed});
    EXPECT_EQ(m_posts, 1);

    // This tool has a fresh id that the store does not hold, so nothing is added and nothing is
    // posted.
    settings->updateTool(makeTool(QStringLiteral("stranger")));
    EXPECT_EQ(m_posts, 1);
    EXPECT_EQ(settings->tool(a.id), renamed);

    // Unlike an update, a removal posts even when the id is unknown, which is why the count goes
    // up although the list stays the same.
    settings->removeTool(QUuid::createUuid());
    EXPECT_EQ(m_posts, 2);
    settings->addTool(makeTool(QStringLiteral("b")));
    EXPECT_EQ(namesOf(stored()), (QStringList{QStringLiteral("renamed"), QStringLiteral("b")}));
    EXPECT_EQ(m_posts, 3);
}

struct MoveCase
{
    const char* name;
    int from;
    // A position in the list as it is before the move, from 0 to the count; the count itself means
    // the end.
    int to;
    QStringList expected;
    // Needed besides the list, because a move in place leaves the same order as a refused move but
    // does post.
    bool posts;
};

void PrintTo(const MoveCase& value, std::ostream* os)
{
    *os << value.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ExternalToolsMoveTest : public ExternalToolsSettingsTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(ExternalToolsMoveTest, MovesBeforeTheToolAtToOrDoesNothing)
{
    const auto settings = holding(
        {makeTool(QStringLiteral("A")), makeTool(QStringLiteral("B")), makeTool(QStringLiteral("C"))});
    settings->moveTool(GetParam().from, GetParam().to);
    EXPECT_EQ(namesOf(settings->tools()), GetParam().expected);
    EXPECT_EQ(namesOf(stored()), GetParam().expected);
    EXPECT_EQ(m_posts, GetParam().posts ? 1 : 0);
}

// The target is read before the tool is taken out: moving A from 0 to 2 in A B C puts it in front
// of C and gives B A C, not B C A. With three tools, from may be 0 to 2 and to may be 0 to 3;
// outside these ranges nothing is changed or posted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalToolsMoveTest,
    ::testing::Values(
        MoveCase{
            "firstBeforeThird", 0, 2, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}, true},
        MoveCase{"lastToFront", 2, 0, {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}, true},
        MoveCase{"toTheEnd", 0, 3, {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}, true},
        MoveCase{
            "inPlaceStillPosts", 1, 1, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, true},
        MoveCase{
            "fromTheCount", 3, 0, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, false},
        MoveCase{
            "toBelowZero", 0, -1, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, false},
        MoveCase{
            "toPastTheCount", 0, 4, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExternalToolsSettingsTest, DiscoveryOffersInstalledProgramsNotListedByPathOrName)
{
    const QString code = install(m_bin, QStringLiteral("code"));
    install(m_localBin, QStringLiteral("vlc"));
    install(m_bin, QStringLiteral("subl"));
    // Its path is /opt/Sublime Text and not that of the installed subl, so the name alone must
    // keep that program out of the result.
    ExternalTool sameName = makeTool(QStringLiteral("Sublime Text"));
    const auto settings = holding({sameName});

    const QList<ExternalTool> found = settings->discoverTools();
    ASSERT_EQ(namesOf(found), (QStringList{QStringLiteral("Visual Studio Code"), QStringLiteral("VLC")}));
    EXPECT_EQ(found.at(0).path, code);
    EXPECT_TRUE(found.at(0).extensions.contains(QStringLiteral("xml")));
    EXPECT_EQ(found.at(1).arguments, QStringLiteral("{file}"));
    EXPECT_TRUE(found.at(1).extensions.contains(QStringLiteral("flac")));
    // Discovery only makes offers; the list itself still holds the one tool it started with.
    EXPECT_EQ(settings->tools().size(), 1);

    // The opposite case: another name but the same path, which is enough to drop Visual Studio
    // Code from the offers.
    ExternalTool samePath = makeTool(QStringLiteral("my editor"));
    samePath.path = code;
    settings->addTool(samePath);
    EXPECT_EQ(namesOf(settings->discoverTools()), QStringList{QStringLiteral("VLC")});
}

TEST_F(ExternalToolsSettingsTest, AnExecutableToolGetsEachPathAsOneArgument)
{
    ExternalTool tool = makeTool(QStringLiteral("recorder"));
    // The space in the script's own name checks that the program path is not split either.
    tool.path = recordingProgram(m_dir, QStringLiteral("tools/record me.sh"));
    // Holds {file}, so it is repeated for each path: three paths with three arguments each make
    // nine, all in one start of the program.
    tool.arguments = QStringLiteral("--line 1 '{file}'");
    const auto settings = holding({tool});
    // A shell that parsed these would split them at the spaces and run the $(id) part, so
    // receiving them unchanged shows that none did.
    const QStringList paths{QStringLiteral("/tmp/a b \"c\" 'd'.txt"), QStringLiteral("/tmp/new\nline; $(id)"),
                            QStringLiteral("/tmp/-rf")};

    QCoro::waitFor(settings->launch(tool, paths));

    QStringList expected;
    for (const QString& path : paths)
        expected += QStringList{QStringLiteral("--line"), QStringLiteral("1"), path};
    EXPECT_EQ(recordedArguments(tool.path), expected);
}

TEST_F(ExternalToolsSettingsTest, ADesktopEntryToolRunsItsApplicationWithTheFiles)
{
    const QString program = recordingProgram(m_dir, QStringLiteral("tools/app.sh"));
    ExternalTool tool = makeTool(QStringLiteral("entry"));
    // The program path stands unquoted in the Exec line, where a space would end it, hence a
    // script name without one. %F takes all files in a single start.
    tool.path = m_dir.file(QStringLiteral("tools/viewer.desktop"),
                           "[Desktop Entry]\nType=Application\nName=Viewer\nExec="
                               + PathCodec::encode(program) + " --view %F\n");
    const auto settings = holding({tool});
    const QString file = m_dir.file(QStringLiteral("my file.txt"), "x");

    QCoro::waitFor(settings->launch(tool, {file, m_dir(QStringLiteral("second"))}));
    // --view appears once, followed by both files. The arguments come from the desktop entry, and
    // the tool's own {file} template plays no part.
    EXPECT_EQ(recordedArguments(program),
              (QStringList{QStringLiteral("--view"), file, m_dir(QStringLiteral("second"))}));
}

TEST_F(ExternalToolsSettingsTest, MissingToolsAndUnknownIdsThrowTheirMessages)
{
    ExternalTool tool = makeTool(QStringLiteral("gone"));
    tool.path = m_dir(QStringLiteral("gone/tool"));
    const auto settings = holding({tool});
    // Launching by id uses the stored tool. The calls further down pass a tool object, so changes
    // to the local copy take effect without being stored.
    EXPECT_EQ(toolErrorOf(settings->launch(tool.id, {QStringLiteral("/tmp/x")})),
              QStringLiteral("Tool not found at path: ") + tool.path);
    EXPECT_EQ(toolErrorOf(settings->launch(QUuid::createUuid(), {QStringLiteral("/tmp/x")})),
              QStringLiteral("No tool configured for this action"));
    // A relative path is reported in the same words as a missing file, even with no files to open.
    tool.path = QStringLiteral("relative/tool");
    EXPECT_EQ(toolErrorOf(settings->launch(tool, {})),
              QStringLiteral("Tool not found at path: relative/tool"));
    // A folder is no program: the start fails and says why.
    tool.path = m_dir.mkdir(QStringLiteral("folder"));
    const std::optional<QString> failure = toolErrorOf(settings->launch(tool, {}));
    ASSERT_TRUE(failure);
    // Only the path is required to appear; the rest of the message is left open.
    EXPECT_TRUE(failure->contains(tool.path)) << failure->toStdString();
}

TEST_F(ExternalToolsSettingsTest, OpenWithDefaultHandsAllFilesToTheFirstFilesTool)
{
    ExternalTool tool = makeTool(QStringLiteral("md"), {QStringLiteral("md")}, true);
    tool.path = recordingProgram(m_dir, QStringLiteral("tools/md.sh"));
    tool.arguments = QStringLiteral("{files}");
    const auto settings = holding({tool});
    // The tool handles md alone, yet b.txt goes to it as well, since just the first file picks the
    // tool. "MD" also shows that the case of the extension does not matter.
    QCoro::waitFor(settings->openWithDefault({QStringLiteral("/x/a.MD"), QStringLiteral("/x/b.txt")}));
    EXPECT_EQ(recordedArguments(tool.path),
              (QStringList{QStringLiteral("/x/a.MD"), QStringLiteral("/x/b.txt")}));
}

// The desktop's application database of this process: two editors for
// plain text, the later-sorting one the default. It is read once per
// process, so the folders live as long as it.
struct TextEditors
{
    test::TempDir root;

    TextEditors()
    {
        for (const auto& [id, name] :
             {std::pair{"qm-ed-alpha.desktop", "Alpha Edit"}, std::pair{"qm-ed-zeta.desktop", "Zeta Edit"}}) {
            root.file(QStringLiteral("data/applications/") + QString::fromUtf8(id),
                      QByteArray("[Desktop Entry]\nType=Application\nName=") + name
                          + "\nExec=true %f\nMimeType=text/plain;\n");
        }
        // This cache is normally produced by update-desktop-database. Writing it by hand links
        // both entries to text/plain without running that program.
        root.file(QStringLiteral("data/applications/mimeinfo.cache"),
                  "[MIME Cache]\ntext/plain=qm-ed-alpha.desktop;qm-ed-zeta.desktop;\n");
        // Alpha comes first in the cache and by name, so this default is the one thing here that
        // can put zeta at the top.
        root.file(QStringLiteral("config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=qm-ed-zeta.desktop\n");
        // Set once the files are written, so that a lookup through these variables finds them
        // complete. They stay set for the rest of the process.
        qputenv("XDG_DATA_HOME", PathCodec::encode(root.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", PathCodec::encode(root.path() + QStringLiteral("/config")));
    }

    static TextEditors& shared()
    {
        // Built on the first call and only once, so further tests may call shared() without
        // writing the files again.
        static TextEditors editors;
        return editors;
    }
};

TEST(F4EditorInstalledEditors, ListsTheTextApplicationsDefaultFirst)
{
    // Has to come before installedEditors(), because a database read earlier would not contain the
    // two entries.
    TextEditors::shared();
    QStringList ids;
    for (const DesktopApplication& editor : F4Editor::installedEditors())
        ids.append(editor.desktopId);
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(ids.first(), QStringLiteral("qm-ed-zeta.desktop"));
    // The two ids are counted, and the list is not compared as a whole, because the system's own
    // data folders are still searched and may add editors.
    EXPECT_EQ(ids.count(QStringLiteral("qm-ed-alpha.desktop")), 1);
    EXPECT_EQ(ids.count(QStringLiteral("qm-ed-zeta.desktop")), 1);
}

}  // namespace
