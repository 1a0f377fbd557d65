/*
 * Works out the rows of the context menu from a snapshot of the pane's state, without running any
 * command. rows() creates one Builder and hands it through the add functions in menu order, so the
 * order of the calls is the order of the rows. Builder::item() asks isBuilt and silently drops a
 * row whose command is not there, so callers test has() themselves only where a separator depends
 * on the row. Sections and submenus that end up empty vanish the same way. What a command needs to
 * know travels in the row's argument and items.
 */
#include "Quillmast/model/contextmenu/ContextMenuPlan.h"

#include "Quillmast/model/contextmenu/ContextMenuState.h"
#include "Quillmast/model/items/ItemActionCommands.h"
#include "Quillmast/model/keyboard/dispatch/EnterItemRule.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"

#include <algorithm>

namespace {

using Cmd = CommandId;
using RowKind = ContextMenuRow::Kind;

// After the last dot of the name, lower-cased; a leading dot starts no extension.
QString lastExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// Collects rows in call order. It keeps a reference to the predicate, which therefore has to
// outlive it; rows() uses its builder only within the call.
class Builder
{
public:
    explicit Builder(const ContextMenuPlan::IsBuilt& isBuilt)
        : m_isBuilt(isBuilt)
    {
    }

    bool has(Cmd command) const { return m_isBuilt(command); }

    void item(const QString& title, Cmd command, std::optional<QKeyCombination> shortcut = std::nullopt,
              const QString& argument = QString(), const QList<FileItem>& items = {})
    {
        if (!has(command))
            return;
        ContextMenuRow row;
        row.title = title;
        row.command = command;
        row.key = shortcut;
        row.argument = argument;
        row.items = items;
        m_rows.append(std::move(row));
    }

    void separator()
    {
        ContextMenuRow row;
        row.kind = RowKind::separator;
        m_rows.append(std::move(row));
    }

    // These rows have no command set here and are not checked against isBuilt, so they appear
    // whenever the caller asks for them.
    void special(RowKind kind, const QString& title)
    {
        ContextMenuRow row;
        row.kind = kind;
        row.title = title;
        m_rows.append(std::move(row));
    }

    // A submenu of what fill adds; left out when that is nothing.
    template <typename Fill> void submenu(const QString& title, Fill fill)
    {
        // The inner builder shares the predicate, so a submenu disappears when all its commands
        // are dropped.
        Builder inner(m_isBuilt);
        fill(inner);
        if (inner.m_rows.isEmpty())
            return;
        ContextMenuRow row;
        row.kind = RowKind::submenu;
        row.title = title;
        row.children = inner.take();
        m_rows.append(std::move(row));
    }

    // A separator before what add puts in; left out with it when that is nothing.
    template <typename Add> void section(Add add)
    {
        // With 4 rows before, the separator makes 5; if add() leaves it at 5, the last row is that
        // separator and is taken back. add() must append to this same builder for the count to
        // work.
        const qsizetype before = m_rows.size();
        separator();
        add();
        if (m_rows.size() == before + 1)
            m_rows.removeLast();
    }

    bool isEmpty() const { return m_rows.isEmpty(); }
    // Moves the rows out, so it is the last call on a builder.
    QList<ContextMenuRow> take() { return std::move(m_rows); }

private:
    const ContextMenuPlan::IsBuilt& m_isBuilt;
    QList<ContextMenuRow> m_rows;
};

// One match is enough, and items without a status are passed over. A mixed selection can therefore
// offer both Stage and Unstage.
bool hasStatus(const ContextMenuState& state, std::initializer_list<GitStatus> wanted)
{
    return std::any_of(state.gitStatuses.begin(), state.gitStatuses.end(), [&](const auto& status) {
        return status && std::find(wanted.begin(), wanted.end(), *status) != wanted.end();
    });
}

// A single modified file, with all commands built, gives Stage, Revert Changes, a separator, Show
// Diff, a separator, Git Status Panel and Commit.
void addGitRows(Builder& git, const ContextMenuState& state)
{
    if (hasStatus(state, {GitStatus::untracked, GitStatus::modified}))
        git.item(QStringLiteral("Stage"), Cmd::gitStage);
    if (hasStatus(state, {GitStatus::added}))
        git.item(QStringLiteral("Unstage"), Cmd::gitUnstage);
    if (hasStatus(state, {GitStatus::modified}))
        git.item(QStringLiteral("Revert Changes"), Cmd::gitRevert);
    // The first status belongs to the single item; value(0) gives a default entry instead of
    // reading out of range when there are no statuses. The has() test keeps the separator below
    // from being added without its row.
    const std::optional<FileItem> single = state.singleItem();
    if (single && !single->isDirectory() && state.gitStatuses.value(0) == GitStatus::modified
        && git.has(Cmd::gitShowDiff)) {
        if (!git.isEmpty())
            git.separator();
        git.item(QStringLiteral("Show Diff"), Cmd::gitShowDiff, std::nullopt, single->path());
    }
    // Set only when rows stand above it and at least one row will follow.
    if (!git.isEmpty() && (git.has(Cmd::gitPanel) || git.has(Cmd::gitCommit)))
        git.separator();
    git.item(QStringLiteral("Git Status Panel..."), Cmd::gitPanel);
    git.item(QStringLiteral("Commit..."), Cmd::gitCommit);
}

void addOpeningRows(Builder& menu, const FileItem& item)
{
    menu.item(QStringLiteral("Open"), Cmd::openItem, std::nullopt, item.path());
    // A folder gets Open alone; the rows below are for files.
    if (item.isDirectory())
        return;
    menu.special(RowKind::openWith, QStringLiteral("Open With"));
    const std::optional<QString> extension = item.fileExtension();
    // Two ways to qualify: the tar rule looks at the whole name, the set only at the extension.
    // The set holds lower-case texts, so the extension is lowered to let "ZIP" match.
    if (EnterItemRule::canBrowseAsTar(item.name())
        || (extension && ContextMenuPlan::archiveExtensions().contains(extension->toLower())))
        menu.item(QStringLiteral("Open Archive"), Cmd::openArchive, std::nullopt, item.path());
}

// From Copy to the rename rows: what acts on the chosen items.
void addItemRows(Builder& menu, const ContextMenuState& state)
{
    const qsizetype count = state.items.size();
    // has() is asked here because the separator must not be added when the row is dropped.
    if (state.traits.extractsToOtherPane && menu.has(Cmd::extractToOtherPane)) {
        menu.item(QStringLiteral("Extract to Other Pane..."), Cmd::extractToOtherPane);
        menu.separator();
    }
    menu.item(QStringLiteral("Copy to Other Pane (F5)"), Cmd::copyToPane);
    // A plugin pane offers copying out but not moving, and the early return further down also
    // spares it the delete and rename rows.
    if (!state.isPlugin())
        menu.item(QStringLiteral("Move to Other Pane (F6)"), Cmd::moveToPane);
    if (count == 1)
        menu.item(QStringLiteral("Copy to Other Pane As\u2026"), Cmd::copyToPaneAs);
    if (count == 1 && !state.inArchive && !state.isPlugin())
        menu.item(QStringLiteral("Move to Other Pane As\u2026"), Cmd::moveToPaneAs);
    // Duplicates and links are offered only for local items outside an archive. As a section, the
    // group leaves no separator behind when none of its commands is built.
    if (state.isLocal() && !state.inArchive) {
        menu.section([&] {
            menu.item(QStringLiteral("Duplicate"), Cmd::duplicate);
            menu.item(QStringLiteral("New Folder with Selection\u2026"), Cmd::newFolderWithSelection);
            // A link is this desktop's alias; the main menu names it so too.
            menu.item(QStringLiteral("Make Link"), Cmd::makeAlias);
            menu.item(QStringLiteral("Make Symlink"), Cmd::makeSymlink);
            if (state.otherPaneIsLocal)
                menu.item(QStringLiteral("Make Symlink in Other Pane"), Cmd::makeSymlinkInOtherPane);
        });
    }
    menu.separator();
    if (state.isPlugin())
        return;
    // Only the title depends on the place; the command is the same for local and remote items.
    menu.item(state.isLocal() ? QStringLiteral("Move to Trash") : QStringLiteral("Delete\u2026"),
              Cmd::deleteFiles, QKeyCombination(Qt::CTRL, Qt::Key_Backspace));
    if (state.isLocal() && state.canPutBack)
        menu.item(QStringLiteral("Put Back"), Cmd::putBack);
    if (count == 1)
        menu.item(QStringLiteral("Rename..."), Cmd::rename);
    // Rename and Batch Rename exclude each other: one item gets the first, two or more the second.
    if (count >= 2)
        menu.item(QStringLiteral("Batch Rename..."), Cmd::batchRename,
                  QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_R));
    menu.separator();
}

// Expects at least one URL, which the caller checks. The URLs travel as one argument with a line
// each; full encoding leaves no raw line break inside a URL, so the lines can be told apart. Three
// URLs give "Copy 3 URLs" and no browser row, which needs exactly one.
void addURLRows(Builder& menu, const QList<QUrl>& urls)
{
    QStringList lines;
    for (const QUrl& url : urls)
        lines.append(url.toString(QUrl::FullyEncoded));
    const QString title
        = urls.size() > 1 ? QStringLiteral("Copy %1 URLs").arg(urls.size()) : QStringLiteral("Copy URL");
    menu.item(title, Cmd::copyItemURL, std::nullopt, lines.join(QLatin1Char('\n')));
    if (urls.size() == 1)
        menu.item(QStringLiteral("Open URL in Browser"), Cmd::openItemURL, std::nullopt, lines.first());
}

// Without timed links the row has no argument. With them each lifetime becomes a row of the same
// command whose argument is the seconds as text: "6 hours" sends "21600". If the command is not
// built, all those rows drop out and the submenu with them.
void addShareLinkRows(Builder& menu, const ContextMenuState& state)
{
    const QString title = QStringLiteral("Create Share Link");
    if (!state.traits.timedShareLinks) {
        menu.item(title, Cmd::copyShareLink);
        return;
    }
    menu.submenu(title, [](Builder& lifetimes) {
        for (const ContextMenuPlan::Lifetime& lifetime : ContextMenuPlan::shareLinkLifetimes())
            lifetimes.item(QString::fromUtf8(lifetime.title), Cmd::copyShareLink, std::nullopt,
                           QString::number(lifetime.seconds));
    });
}

// From Get Info to the Git submenu: what tells about and hands on the items.
void addInfoRows(Builder& menu, const ContextMenuState& state)
{
    const std::optional<FileItem> single = state.singleItem();
    if (!state.emptyArea)
        menu.item(QStringLiteral("Get Info"), Cmd::fileInfo, QKeyCombination(Qt::CTRL, Qt::Key_I));
    if (!state.items.isEmpty() && state.traits.setsPermissions)
        menu.item(QStringLiteral("Set Permissions..."), Cmd::setPermissions);
    // The entry for the parent folder is not something to tag, so a selection of nothing else gets
    // no tag rows.
    const bool hasRealItem = std::any_of(state.items.begin(), state.items.end(),
                                         [](const FileItem& item) { return !item.isParentDirectoryEntry(); });
    if (hasRealItem && state.isLocal()) {
        menu.special(RowKind::tags, QStringLiteral("Tags"));
        menu.item(QStringLiteral("Tags\u2026"), Cmd::editTags);
    }
    if (single && state.isLocal())
        menu.item(QStringLiteral("Show in File Manager"), Cmd::showInFileManager);
    if (state.isLocal())
        menu.item(QStringLiteral("Open in External Terminal"), Cmd::openInExternalTerminal);
    if (single) {
        menu.item(QStringLiteral("Copy Name"), Cmd::copyItemName);
        menu.item(QStringLiteral("Copy Path"), Cmd::copyPathToClipboard, std::nullopt,
                  ItemActionCommands::itemArgument);
    }
    // Tests for presence before emptiness; addURLRows() relies on a list with something in it.
    if (state.webURLs && !state.webURLs->isEmpty())
        addURLRows(menu, *state.webURLs);
    if (single && state.canShareLinks)
        menu.section([&] { addShareLinkRows(menu, state); });
    // The title counts the application paths, not the selected items, and the paths go along
    // packed into one argument.
    if (const qsizetype apps = state.applicationPaths.size(); apps > 0) {
        menu.section([&] {
            menu.item(apps > 1 ? QStringLiteral("Delete %1 Applications...").arg(apps)
                               : QStringLiteral("Delete Application..."),
                      Cmd::deleteSelectedApp, std::nullopt,
                      ToolEntryPoints::itemsArgument(state.applicationPaths));
        });
    }
    if (single && !single->isDirectory() && !single->isParentDirectoryEntry() && state.isLocal()) {
        menu.section([&] {
            // The name decides the direction: "film.iso.001" offers Combine Files, "film.iso"
            // offers Split File. The two never appear together.
            if (single->name().toLower().endsWith(QLatin1String(".001")))
                menu.item(QStringLiteral("Combine Files..."), Cmd::showCombineFiles, std::nullopt,
                          single->path());
            else
                menu.item(QStringLiteral("Split File..."), Cmd::showSplitFile, std::nullopt, single->path());
        });
    }
    // Two layers of removal work together here: an empty Git submenu adds no row, and the section
    // then sees nothing added and takes its separator back.
    if (!state.emptyArea && state.inGitWorkTree)
        menu.section(
            [&] { menu.submenu(QStringLiteral("Git"), [&](Builder& git) { addGitRows(git, state); }); });
}

}  // namespace

// A click on the empty area still gets Paste, New Folder, New File and Refresh, which need no
// item. The command tests in Builder apply on top of each condition here.
QList<ContextMenuRow> ContextMenuPlan::rows(const ContextMenuState& state, const IsBuilt& isBuilt)
{
    Builder menu(isBuilt);
    const bool notEmpty = !state.emptyArea;
    if (const std::optional<FileItem> single = state.singleItem()) {
        addOpeningRows(menu, *single);
        menu.separator();
    }
    if (notEmpty)
        menu.item(QStringLiteral("Copy"), Cmd::copyToClipboard, QKeyCombination(Qt::CTRL, Qt::Key_C));
    if (notEmpty && !state.isPlugin())
        menu.item(QStringLiteral("Cut"), Cmd::cutToClipboard, QKeyCombination(Qt::CTRL, Qt::Key_X));
    // Has no test for the empty area, unlike Copy and Cut, because pasting needs no selected item.
    if (!state.isPlugin())
        menu.item(QStringLiteral("Paste"), Cmd::pasteFromClipboard, QKeyCombination(Qt::CTRL, Qt::Key_V));
    if (notEmpty && !state.isPlugin() && !state.inArchive) {
        menu.item(QStringLiteral("Compress"), Cmd::compress);
        if (state.isLocal())
            menu.item(QStringLiteral("Compress with Options\u2026"), Cmd::createArchive);
        // Counts only the archives in the selection: two archives and a text file give "Extract 2
        // Archives Here". The row carries no item list.
        const qsizetype archives = extractableItems(state.items).size();
        if (archives > 0)
            menu.item(archives > 1 ? QStringLiteral("Extract %1 Archives Here").arg(archives)
                                   : QStringLiteral("Extract Here"),
                      Cmd::extractHere, QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_E));
    }
    menu.separator();
    if (notEmpty)
        addItemRows(menu, state);
    if (!state.isPlugin()) {
        menu.item(QStringLiteral("New Folder"), Cmd::makeDirectory);
        menu.item(QStringLiteral("New File"), Cmd::newFile);
        menu.separator();
    }
    addInfoRows(menu, state);
    menu.separator();
    menu.item(QStringLiteral("Refresh"), Cmd::refresh, QKeyCombination(Qt::CTRL, Qt::Key_R));
    // Plugin rows appear in a local folder outside archives and in a plugin pane. has() is tested
    // once for the group, since the separator is added before the first row.
    const bool takesPluginItems = (state.isLocal() && !state.inArchive) || state.isPlugin();
    if (takesPluginItems && !state.pluginItems.isEmpty() && menu.has(Cmd::runPluginMenuItem)) {
        menu.separator();
        // All these rows share one command, so the item's id in the argument tells them apart.
        // They are also the only rows that carry the selected items.
        for (const ContextMenuItem& item : state.pluginItems)
            menu.item(item.title, Cmd::runPluginMenuItem, std::nullopt, item.id, state.items);
    }
    return menu.take();
}

// The entries are lower-case and lookups are exact, so callers lower the extension first.
const QSet<QString>& ContextMenuPlan::archiveExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("zip"), QStringLiteral("jar"), QStringLiteral("war"),
                                          QStringLiteral("ear"), QStringLiteral("ipa"), QStringLiteral("apk"),
                                          QStringLiteral("rar")};
    return extensions;
}

// Built on archiveExtensions(), so a kind added there is also offered for extraction. The kinds
// added here do not reach the Open Archive test through the set.
const QSet<QString>& ContextMenuPlan::extractableArchiveExtensions()
{
    static const QSet<QString> extensions = archiveExtensions()
        + QSet<QString>{QStringLiteral("tar"), QStringLiteral("gz"), QStringLiteral("tgz"),
                        QStringLiteral("bz2"), QStringLiteral("7z")};
    return extensions;
}

// Keeps the order of the selection and skips folders, even one named like an archive.
QList<FileItem> ContextMenuPlan::extractableItems(const QList<FileItem>& items)
{
    QList<FileItem> archives;
    for (const FileItem& item : items) {
        if (item.isDirectory() || item.isParentDirectoryEntry())
            continue;
        // The second test catches compressed tars whose last extension is not in the set:
        // "a.tar.xz" ends in "xz" but contains ".tar.". A file named just ".zip" has no extension
        // here and is left out.
        if (extractableArchiveExtensions().contains(lastExtension(item.name()))
            || item.name().toLower().contains(QLatin1String(".tar.")))
            archives.append(item);
    }
    return archives;
}

// Each title has to agree with its seconds, as only the number is sent: 7 days is 7 * 86400 =
// 604800.
const QList<ContextMenuPlan::Lifetime>& ContextMenuPlan::shareLinkLifetimes()
{
    static const QList<Lifetime> lifetimes{
        {"1 hour", 3600}, {"6 hours", 21600}, {"24 hours", 86400}, {"7 days", 604800}};
    return lifetimes;
}
