/*
 * Checks which rows a file pane's context menu offers, in what order, and what each row carries
 * for its command. Small builders assemble a ContextMenuState: on() sets up the pane and its
 * items, and asApplications(), inGit() and withURLs() wrap the result to add one aspect each.
 * ContextMenuPlan::rows() turns the state and a predicate for the available commands into a tree
 * of rows. The scenario table compares that tree as a flat outline, while the later tests use
 * find() to look at the key, command and argument of single rows.
 */
#include "Quillmast/model/contextmenu/ContextMenuPlan.h"

#include "Quillmast/model/contextmenu/ContextMenuState.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace contextMenuPlanTest {

namespace {

// The panes the scenarios show, by the traits their providers report
// (ProviderTraitsTest holds the real providers to these).
enum class Kind { local, sftp, s3, zip, plugin, other };

// Starts from default traits and sets only those that mark the kind, so Kind::other stands for a
// pane with no special abilities. The switch has no default label, which lets the compiler warn
// when a new kind is not handled.
ProviderTraits traitsOf(Kind kind)
{
    ProviderTraits traits;
    switch (kind) {
    case Kind::local: traits.isLocalDisk = traits.usesLocalPaths = traits.setsPermissions = true; break;
    case Kind::sftp:
        traits.reconnectsAutomatically = traits.keepsNamesAsSent = true;
        traits.setsPermissions = traits.serverSideArchive = true;
        break;
    case Kind::s3: traits.timedShareLinks = true; break;
    case Kind::zip: traits.isArchive = traits.extractsToOtherPane = true; break;
    case Kind::plugin: traits.isPluginFileSystem = true; break;
    case Kind::other: break;
    }
    return traits;
}

FileItem file(const QString& name)
{
    return test::fileItem(name);
}

FileItem folder(const QString& name)
{
    return test::fileItem(name, 0, true);
}

// Describes a pane of the given kind with these items selected; an empty list means a click on the
// empty area. The other pane is local in all scenarios, and only an S3 pane can share links.
ContextMenuState on(Kind kind, QList<FileItem> items)
{
    ContextMenuState state;
    state.traits = traitsOf(kind);
    // Has to come before the next line, which moves items away.
    state.emptyArea = items.isEmpty();
    state.items = std::move(items);
    state.inArchive = kind == Kind::zip;
    state.canShareLinks = kind == Kind::s3;
    state.otherPaneIsLocal = true;
    // The other kinds start with an empty list of web addresses, while a local pane keeps the
    // default value. withURLs() replaces the list, so it must be applied to the result of on().
    if (kind != Kind::local)
        state.webURLs = QList<QUrl>();
    return state;
}

// Marks all items as applications whatever their names are, so it is up to the scenario to choose
// fitting file names.
ContextMenuState asApplications(ContextMenuState state)
{
    for (const FileItem& item : state.items)
        state.applicationPaths.append(item.path());
    return state;
}

// The statuses go with the items by position, so pass one for each item; nullopt stands for an
// item without a status, such as a clean one.
ContextMenuState inGit(ContextMenuState state, QList<std::optional<GitStatus>> statuses)
{
    state.inGitWorkTree = true;
    state.gitStatuses = std::move(statuses);
    return state;
}

ContextMenuState withURLs(ContextMenuState state, QList<QUrl> urls)
{
    state.webURLs = std::move(urls);
    return state;
}

// Predicate for tests in which no row may be left out for want of a handler.
bool everyCommand(CommandId)
{
    return true;
}

struct Scenario
{
    const char* name;
    // A function, so that the state and its file items are built when the scenario runs and not
    // during static initialisation.
    std::function<ContextMenuState()> state;
    // The outline, one row per line.
    const char* rows;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Scenario. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* os)
{
    *os << scenario.name;
}

// What every pane offers below its item rows.
#define NEW_ROWS "New Folder|New File|---|"
// The compiler joins these literals with their neighbours in the table, so each must end with "|"
// or its last row would run into the next one. This block suits a single local item only: a
// multiple selection has no "As…" rows and spells out its own.
#define ITEM_ROWS_LOCAL_ONE                                                                                  \
    "Copy to Other Pane (F5)|Move to Other Pane (F6)|Copy to Other Pane As…|Move to Other Pane As…|---|" \
    "Duplicate|New Folder with Selection…|Make Link|Make Symlink|Make Symlink in Other Pane|---|"

// Rows are separated by "|" and "---" is a separator. A title ending in ">" opens a submenu, whose
// rows, where listed, follow with an indent of two spaces. Comparing neighbours shows the rules: a
// folder has no Open With or Split File, several items turn Rename into Batch Rename and lose Copy
// Name and Copy Path, and remote or archive panes say Delete where a local one says Move to Trash.
// A plugin pane offers nothing that changes files in it.
const Scenario kScenarios[] = {
    {"OneLocalFile", [] { return on(Kind::local, {file(QStringLiteral("report.txt"))}); },
     "Open|Open With >|---|Copy|Cut|Paste|Compress|Compress with Options…|---|" ITEM_ROWS_LOCAL_ONE
     "Move to Trash|Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Show in File Manager|Open in External Terminal|Copy Name|"
     "Copy Path|---|Split File...|---|Refresh"},
    {"OneLocalFolder", [] { return on(Kind::local, {folder(QStringLiteral("src"))}); },
     "Open|---|Copy|Cut|Paste|Compress|Compress with Options…|---|" ITEM_ROWS_LOCAL_ONE
     "Move to Trash|Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Show in File Manager|Open in External Terminal|Copy Name|"
     "Copy Path|---|Refresh"},
    {"ThreeZipFiles",
     [] {
         // "b.ZIP" is there to show that case does not matter: all three must be counted in the
         // title of the extract row.
         return on(
             Kind::local,
             {file(QStringLiteral("a.zip")), file(QStringLiteral("b.ZIP")), file(QStringLiteral("c.zip"))});
     },
     "Copy|Cut|Paste|Compress|Compress with Options…|Extract 3 Archives Here|---|"
     "Copy to Other Pane (F5)|Move to Other Pane (F6)|---|"
     "Duplicate|New Folder with Selection…|Make Link|Make Symlink|Make Symlink in Other Pane|---|"
     "Move to Trash|Batch Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Open in External Terminal|---|Refresh"},
    {"EmptyAreaOfALocalPane", [] { return on(Kind::local, {}); },
     "Paste|---|" NEW_ROWS "Open in External Terminal|---|Refresh"},
    {"EmptyAreaOfAnSftpPane", [] { return on(Kind::sftp, {}); }, "Paste|---|" NEW_ROWS "---|Refresh"},
    {"CompressedTarIsExtractableAndBrowsable",
     [] { return on(Kind::local, {file(QStringLiteral("backup.tar.xz"))}); },
     "Open|Open With >|Open Archive|---|Copy|Cut|Paste|Compress|Compress with Options…|Extract "
     "Here|---|" ITEM_ROWS_LOCAL_ONE "Move to Trash|Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Show in File Manager|Open in External Terminal|Copy Name|"
     "Copy Path|---|Split File...|---|Refresh"},
    {"OneApplication",
     [] { return asApplications(on(Kind::local, {file(QStringLiteral("org.x.Foo.desktop"))})); },
     "Open|Open With >|---|Copy|Cut|Paste|Compress|Compress with Options…|---|" ITEM_ROWS_LOCAL_ONE
     "Move to Trash|Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Show in File Manager|Open in External Terminal|Copy Name|"
     "Copy Path|---|Delete Application...|---|Split File...|---|Refresh"},
    {"TwoApplications",
     [] {
         // Two different kinds of application file, counted together in one delete row. Each also
         // keeps its ordinary file rows, Move to Trash among them.
         return asApplications(
             on(Kind::local, {file(QStringLiteral("a.desktop")), file(QStringLiteral("Tool.AppImage"))}));
     },
     "Copy|Cut|Paste|Compress|Compress with Options…|---|"
     "Copy to Other Pane (F5)|Move to Other Pane (F6)|---|"
     "Duplicate|New Folder with Selection…|Make Link|Make Symlink|Make Symlink in Other Pane|---|"
     "Move to Trash|Batch Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Open in External Terminal|---|Delete 2 Applications...|---|Refresh"},
    {"FirstPartOfASplitFile", [] { return on(Kind::local, {file(QStringLiteral("movie.MKV.001"))}); },
     "Open|Open With >|---|Copy|Cut|Paste|Compress|Compress with Options…|---|" ITEM_ROWS_LOCAL_ONE
     "Move to Trash|Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Show in File Manager|Open in External Terminal|Copy Name|"
     "Copy Path|---|Combine Files...|---|Refresh"},
    {"ServerFileWithAWebAddress",
     [] {
         // Having an address is what adds Copy URL and Open URL in Browser; the other server
         // scenarios have none and lack both rows.
         return withURLs(on(Kind::sftp, {file(QStringLiteral("index.html"))}),
                         {QUrl(QStringLiteral("https://example.org/index.html"))});
     },
     "Open|Open With >|---|Copy|Cut|Paste|Compress|---|"
     "Copy to Other Pane (F5)|Move to Other Pane (F6)|Copy to Other Pane As…|Move to Other Pane As…|---|"
     "Delete…|Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Copy Name|Copy Path|Copy URL|Open URL in Browser|---|Refresh"},
    {"FileInsideAZipArchive", [] { return on(Kind::zip, {file(QStringLiteral("readme.md"))}); },
     "Open|Open With >|---|Copy|Cut|Paste|---|Extract to Other Pane...|---|"
     "Copy to Other Pane (F5)|Move to Other Pane (F6)|Copy to Other Pane As…|---|"
     "Delete…|Rename...|---|" NEW_ROWS "Get Info|Copy Name|Copy Path|---|Refresh"},
    {"FileInAnS3Bucket", [] { return on(Kind::s3, {file(QStringLiteral("photo.jpg"))}); },
     "Open|Open With >|---|Copy|Cut|Paste|Compress|---|"
     "Copy to Other Pane (F5)|Move to Other Pane (F6)|Copy to Other Pane As…|Move to Other Pane As…|---|"
     "Delete…|Rename...|---|" NEW_ROWS "Get Info|Copy Name|Copy Path|---|Create Share Link >|  1 hour|  6 "
     "hours|  24 hours|  7 days|---|Refresh"},
    {"FileOfAPluginPane", [] { return on(Kind::plugin, {file(QStringLiteral("note.txt"))}); },
     "Open|Open With >|---|Copy|---|Copy to Other Pane (F5)|Copy to Other Pane As…|---|"
     "Get Info|Copy Name|Copy Path|---|Refresh"},
    {"ModifiedFileInGit",
     [] { return inGit(on(Kind::local, {file(QStringLiteral("main.cpp"))}), {GitStatus::modified}); },
     "Open|Open With >|---|Copy|Cut|Paste|Compress|Compress with Options…|---|" ITEM_ROWS_LOCAL_ONE
     "Move to Trash|Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Show in File Manager|Open in External Terminal|Copy Name|"
     "Copy Path|---|Split File...|---|Git >|  Stage|  Revert Changes|  ---|  Show Diff|  ---|"
     "  Git Status Panel...|  Commit...|---|Refresh"},
    {"UntrackedAndCleanFoldersInGit",
     [] {
         // The untracked folder is enough for Stage to appear. Compared with ModifiedFileInGit,
         // Revert Changes and Show Diff are gone, and so is the separator that followed Show Diff.
         return inGit(on(Kind::local, {folder(QStringLiteral("new")), folder(QStringLiteral("old"))}),
                      {GitStatus::untracked, std::nullopt});
     },
     "Copy|Cut|Paste|Compress|Compress with Options…|---|"
     "Copy to Other Pane (F5)|Move to Other Pane (F6)|---|"
     "Duplicate|New Folder with Selection…|Make Link|Make Symlink|Make Symlink in Other Pane|---|"
     "Move to Trash|Batch Rename...|---|" NEW_ROWS
     "Get Info|Set Permissions...|Tags >|Tags…|Open in External Terminal|---|"
     "Git >|  Stage|  ---|  Git Status Panel...|  Commit...|---|Refresh"},
};

class ContextMenuPlanScenario : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(ContextMenuPlanScenario, ListsTheRowsInOrder)
{
    const QStringList rows = outline(ContextMenuPlan::rows(GetParam().state(), everyCommand));
    // The titles hold non-ASCII characters such as "…", hence fromUtf8. Splitting keeps empty
    // parts, so a doubled "|" in the table shows up as an empty row and fails the comparison.
    EXPECT_EQ(rows, QString::fromUtf8(GetParam().rows).split(QLatin1Char('|')));
}

// The scenario name becomes part of the test name, so it must be unique and contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, ContextMenuPlanScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Searches depth first, a row before its children, and returns the first exact match of the title,
// or nullptr. The pointer refers into the given list, so the caller has to keep that list alive,
// which is why the tests store it in a variable and do not pass a temporary.
const ContextMenuRow* find(const QList<ContextMenuRow>& rows, const QString& title)
{
    for (const ContextMenuRow& row : rows) {
        if (row.title == title)
            return &row;
        if (const ContextMenuRow* inner = find(row.children, title))
            return inner;
    }
    return nullptr;
}

TEST(ContextMenuPlan, RowsCarryTheirKeysAndWhatTheyActOn)
{
    const FileItem item = file(QStringLiteral("report.txt"));
    const QList<ContextMenuRow> local = ContextMenuPlan::rows(on(Kind::local, {item}), everyCommand);
    // Guards the dereferences that follow, as find() returns nullptr for a missing title.
    ASSERT_NE(find(local, QStringLiteral("Open")), nullptr);
    EXPECT_EQ(find(local, QStringLiteral("Open"))->argument, item.path());
    EXPECT_EQ(find(local, QStringLiteral("Open"))->command, CommandId::openItem);
    EXPECT_EQ(find(local, QStringLiteral("Refresh"))->key, QKeyCombination(Qt::ControlModifier, Qt::Key_R));
    EXPECT_EQ(find(local, QStringLiteral("Move to Trash"))->key,
              QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace));
    // The title and the command differ in wording here, so look for makeAlias when tracing this
    // row.
    EXPECT_EQ(find(local, QStringLiteral("Make Link"))->command, CommandId::makeAlias);

    const QList<ContextMenuRow> s3 = ContextMenuPlan::rows(on(Kind::s3, {item}), everyCommand);
    ASSERT_NE(find(s3, QStringLiteral("7 days")), nullptr);
    // The argument is the lifetime in seconds: 7 days × 24 hours × 3600 = 604800. The row sits in
    // the Create Share Link submenu, so this also relies on find() going into children.
    EXPECT_EQ(find(s3, QStringLiteral("7 days"))->argument, QStringLiteral("604800"));
    EXPECT_EQ(find(s3, QStringLiteral("1 hour"))->command, CommandId::copyShareLink);
}

TEST(ContextMenuPlan, DeleteApplicationsNamesEveryApplication)
{
    const QList<ContextMenuRow> rows = ContextMenuPlan::rows(
        asApplications(on(Kind::local, {file(QStringLiteral("a.desktop")), file(QStringLiteral("b.desktop"))})),
        everyCommand);
    const ContextMenuRow* remove = find(rows, QStringLiteral("Delete 2 Applications..."));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->command, CommandId::deleteSelectedApp);
    // The paths travel in one string, joined by a NUL character. A POSIX path cannot contain NUL,
    // so names with spaces or line breaks still split correctly.
    EXPECT_EQ(remove->argument.split(QChar(0)),
              (QStringList{file(QStringLiteral("a.desktop")).path(), file(QStringLiteral("b.desktop")).path()}));
}

TEST(ContextMenuPlan, SeveralWebAddressesAreCountedAndCopiedOnePerLine)
{
    const QList<QUrl> urls{QUrl(QStringLiteral("https://example.org/a b.txt")),
                           QUrl(QStringLiteral("https://example.org/c.txt"))};
    const QList<ContextMenuRow> rows = ContextMenuPlan::rows(
        withURLs(on(Kind::sftp, {file(QStringLiteral("a b.txt")), file(QStringLiteral("c.txt"))}), urls),
        everyCommand);

    const ContextMenuRow* copy = find(rows, QStringLiteral("Copy 2 URLs"));
    ASSERT_NE(copy, nullptr);
    // The addresses are copied in encoded form, so the space in "a b.txt" becomes %20 and each
    // line holds exactly one address.
    EXPECT_EQ(copy->argument, QStringLiteral("https://example.org/a%20b.txt\nhttps://example.org/c.txt"));
    // Opening in the browser is offered for a single address, as in ServerFileWithAWebAddress, but
    // not for two.
    EXPECT_EQ(find(rows, QStringLiteral("Open URL in Browser")), nullptr);
}

// Rows whose command has no handler here are left out, and the separator
// that only introduced them goes with them.
TEST(ContextMenuPlan, CommandsNotBuiltLeaveNoRowAndNoLoneSeparator)
{
    // Switches off two whole groups, the one from Duplicate to the symlink rows and the one with
    // Split File, as well as single rows inside groups that otherwise remain.
    const auto built = [](CommandId command) {
        switch (command) {
        case CommandId::showSplitFile:
        case CommandId::gitShowDiff:
        case CommandId::gitPanel:
        case CommandId::duplicate:
        case CommandId::newFolderWithSelection:
        case CommandId::makeAlias:
        case CommandId::makeSymlink:
        case CommandId::makeSymlinkInOtherPane:
        case CommandId::showInFileManager: return false;
        default: return true;
        }
    };
    const ContextMenuState state
        = inGit(on(Kind::local, {file(QStringLiteral("main.cpp"))}), {GitStatus::modified});
    const QStringList rows = outline(ContextMenuPlan::rows(state, built));
    // Compare with ModifiedFileInGit, which uses the same state. The two emptied groups take their
    // separators with them. In the Git submenu Show Diff goes together with one separator, and
    // without the panel row the remaining separator stands before Commit. Show in File Manager
    // leaves from the middle of its group, so the separators around that group stay.
    const QStringList expected
        = QString::fromUtf8(
              "Open|Open With >|---|Copy|Cut|Paste|Compress|Compress with Options…|---|"
              "Copy to Other Pane (F5)|Move to Other Pane (F6)|Copy to Other Pane As…|Move to Other Pane "
              "As…|---|"
              "Move to Trash|Rename...|---|" NEW_ROWS
              "Get Info|Set Permissions...|Tags >|Tags…|Open in External Terminal|Copy Name|Copy Path|---|"
              "Git >|  Stage|  Revert Changes|  ---|  Commit...|---|Refresh")
              .split(QLatin1Char('|'));
    EXPECT_EQ(rows, expected);
}

TEST(ContextMenuPlan, ExtractHereTakesArchivesByLastExtensionOrTarInTheName)
{
    // Two items match for their last extension or for "tar" in the name, and "E.TGZ" matches
    // despite its case. The folder "d.zip" is left out because it is not a file, and ".zip"
    // because it has no name before the extension. The results keep the order of the input.
    const QList<FileItem> items{file(QStringLiteral("a.tar.xz")), file(QStringLiteral("b.7z")),
                                file(QStringLiteral("c.txt")),    folder(QStringLiteral("d.zip")),
                                file(QStringLiteral("E.TGZ")),    file(QStringLiteral(".zip"))};
    QStringList names;
    for (const FileItem& item : ContextMenuPlan::extractableItems(items))
        names.append(item.name());
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("a.tar.xz"), QStringLiteral("b.7z"), QStringLiteral("E.TGZ")}));
}

}  // namespace

TEST(ContextMenuPlan, PluginItemsFollowRefreshOnALocalPaneAndRunOnTheMenusItems)
{
    const FileItem item = file(QStringLiteral("notes.md"));
    // The first string of each item comes back as the argument of its row, and the second is the
    // title shown.
    const QList<ContextMenuItem> plugins{{QStringLiteral("a.x"), QStringLiteral("First"), QStringLiteral("a"), {}, {}},
                                         {QStringLiteral("b.y"), QStringLiteral("Second"), QStringLiteral("b"), {}, {}}};
    for (const Kind kind : {Kind::local, Kind::sftp, Kind::zip}) {
        ContextMenuState state = on(kind, {item});
        state.pluginItems = plugins;
        const QStringList rows = outline(ContextMenuPlan::rows(state, everyCommand));
        // Takes whatever follows Refresh. When Refresh is the last row, the start lies just past
        // the end and mid() returns an empty list, which is what the SFTP and zip panes must give.
        const QStringList tail = rows.mid(rows.indexOf(QStringLiteral("Refresh")) + 1);
        const QStringList expected = kind == Kind::local ? QStringList{"---", "First", "Second"} : QStringList();
        // Kind is an enum class and has no stream output of its own, so its number is printed to
        // tell which pane failed.
        EXPECT_EQ(tail, expected)
            << int(kind);
    }
    ContextMenuState state = on(Kind::local, {item});
    state.pluginItems = plugins;
    const QList<ContextMenuRow> rows = ContextMenuPlan::rows(state, everyCommand);
    const ContextMenuRow* second = find(rows, QStringLiteral("Second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->command, CommandId::runPluginMenuItem);
    // The argument tells the shared runPluginMenuItem command which item was chosen, so it has to
    // be the item's own identifier and not its title.
    EXPECT_EQ(second->argument, QStringLiteral("b.y"));
    EXPECT_EQ(second->items, QList<FileItem>{item});
    // Without plugin items Refresh stays last, with no separator left hanging after it.
    EXPECT_EQ(outline(ContextMenuPlan::rows(on(Kind::local, {item}), everyCommand)).last(), QStringLiteral("Refresh"));
}

}  // namespace contextMenuPlanTest
