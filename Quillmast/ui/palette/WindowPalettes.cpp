/*
 * Registers four commands and, when one runs, builds the matching panel or search window and
 * routes what the user chooses back to the panes. The two quick panels each pair a controller with
 * a panel that owns it, and the controller's signals end in m_actions. A full search window
 * instead gets callbacks, and those made here guard against this object being gone. The current
 * panels are held in function statics, so at most one of each kind is current across the whole
 * process, whichever window asked for it.
 */
#include "Quillmast/ui/palette/WindowPalettes.h"

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/palette/QuickOpenController.h"
#include "Quillmast/model/palette/QuickOpenItem.h"
#include "Quillmast/model/palette/QuickOpenSources.h"
#include "Quillmast/model/palette/QuickSearchController.h"
#include "Quillmast/model/palette/ShortcutSheet.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/ui/palette/KeyboardShortcutsPanel.h"
#include "Quillmast/ui/palette/QuickOpenPanel.h"
#include "Quillmast/ui/palette/QuickSearchPanel.h"
#include "Quillmast/ui/search/FullSearchManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace {

// QPointer turns null when the panel deletes itself after closing, so the static cannot keep a
// dangling pointer.
QPointer<QuickOpenPanel>& currentQuickOpen()
{
    static QPointer<QuickOpenPanel> panel;
    return panel;
}

QPointer<QuickSearchPanel>& currentQuickSearch()
{
    static QPointer<QuickSearchPanel> panel;
    return panel;
}

QPointer<KeyboardShortcutsPanel>& currentShortcuts()
{
    static QPointer<KeyboardShortcutsPanel> panel;
    return panel;
}

// The name's exact bytes, so a name that is not UTF-8 opens the file it names.
void openWithDesktop(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromEncoded("file://" + PathCodec::encode(path).toPercentEncoding("/")));
}

template <typename Panel> void closeCurrent(QPointer<Panel>& panel)
{
    if (panel)
        panel->close();
    // A panel that deletes itself on close does so later, from the event loop; until then the
    // pointer would still name the closing panel.
    panel = nullptr;
}

}  // namespace

WindowPalettes::WindowPalettes(DualPaneViewController& view, CommandRegistry& commands,
                               WindowPalettesServices services, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_services(std::move(services))
{
    if (!m_services.openFile)
        m_services.openFile = openWithDesktop;
    PaletteActions::RunPluginCommand runPlugin;
    if (m_services.plugins) {
        // The lambda may be run after the registry is gone; the guarded pointer then makes it do
        // nothing. Without plugins runPlugin stays empty.
        const QPointer<CommandRegistry> registry(&commands);
        // Both ids travel in one string, split by a newline: plugin zip and command pack give
        // plugin:zip, a newline, then pack.
        runPlugin = [registry](const QString& pluginId, const QString& commandId) {
            if (registry)
                registry->run(CommandId::runPluginCommand,
                              {QStringLiteral("plugin:") + pluginId + QLatin1Char('\n') + commandId});
        };
    }
    m_actions = std::make_unique<PaletteActions>(view.controller(), commands, m_services.openFile, runPlugin);
    commands.add(CommandId::quickOpen, [this](const CommandContext&) { showQuickOpen(); });
    commands.add(CommandId::quickSearch, [this](const CommandContext&) { showQuickSearch(); });
    commands.add(CommandId::fullSearch, [this](const CommandContext&) { showFullSearch(); });
    commands.add(CommandId::help, [this](const CommandContext&) { toggleShortcuts(); });
}

WindowPalettes::~WindowPalettes() = default;

void WindowPalettes::showFullSearch()
{
    // A local pane passes a null provider; resultsToOtherPane likewise reads a null provider as
    // this computer.
    PaneManager& pane = m_view.activePaneManager();
    openFullSearch([&] {
        return FullSearchManager::showSearch(
            pane.currentPath(), pane.isLocalProvider() ? nullptr : pane.provider(), m_view.window(),
            resultReveal(), resultsToOtherPane(pane.activeCredential()), *m_services.app.defaults);
    });
}

void WindowPalettes::showSavedSearch(const SavedSearch& search)
{
    const QString folder = m_view.activePaneManager().currentPath();
    openFullSearch([&] {
        return FullSearchManager::runSavedSearch(search, folder, m_view.window(), resultReveal(),
                                                 resultsToOtherPane(std::nullopt), *m_services.app.defaults);
    });
}

FullSearchWindow::ResultSelected WindowPalettes::resultReveal()
{
    return [self = QPointer<WindowPalettes>(this)](const QString& path) {
        if (self)
            self->m_actions->revealPath(path);
    };
}

FullSearchWindow::SendResults WindowPalettes::resultsToOtherPane(std::optional<StoredCredential> credential)
{
    return [self = QPointer<WindowPalettes>(this), credential](const FullSearchWindow::SentResults& sent) {
        if (!self)
            return;
        // The pane is looked up when the results are sent, so it is the one inactive at that
        // moment, not when the search began.
        PaneManager& pane = self->m_view.inactivePaneManager();
        std::shared_ptr<TessalProvider> provider = sent.provider;
        std::optional<StoredCredential> record = credential;
        if (!provider) {
            // Hits of this computer are acted on through the local disk,
            // whatever the other pane showed.
            provider = pane.isLocalProvider() ? pane.provider()
                                              : std::make_shared<LocalProvider>(QStringLiteral("/"));
            // The captured credential belongs to the pane searched from; local hits need none, and
            // it must not stay attached to them.
            record.reset();
        }
        pane.loadVirtualResults(QStringLiteral("Search results \u00b7 %1 items").arg(sent.items.size()),
                                sent.items, std::move(provider), sent.folder, std::move(record));
    };
}

void WindowPalettes::openFullSearch(const std::function<FullSearchWindow*()>& open)
{
    FullSearchWindow* window = open();
    // A move or copy hook that was not provided leaves the window's own setting as it was; the
    // archive callback is set even when empty.
    if (m_services.moveSearchHit)
        window->resultActions().setMoveItem(m_services.moveSearchHit);
    // searchHitOpener is a factory: it is called for each opening and its result is installed.
    if (m_services.searchHitOpener)
        window->resultActions().setCopyOpener(m_services.searchHitOpener());
    window->setOnArchiveEntrySelected(m_services.revealArchiveEntry);
}

void WindowPalettes::showQuickOpen()
{
    closeCurrent(currentQuickOpen());
    PaneManager& pane = m_view.activePaneManager();
    QuickOpenSources sources;
    sources.bookmarks = QuickOpenSources::bookmarksIn(BookmarkManager::shared());
    sources.recentFolders = QuickOpenSources::recentFoldersIn(*m_services.app.defaults);
    sources.currentItems = pane.listedItems();
    if (m_services.plugins) {
        for (const PluginCommandItem& command : m_services.plugins->availableCommands())
            sources.pluginCommands.append({command.pluginId, command.id, command.title, command.category});
    }
    QList<QuickOpenItem> items = sources.items(*m_services.shortcuts);
    // Commands that m_actions does not offer at this moment are dropped before the controller sees
    // them; entries of other types stay.
    items.removeIf([this](const QuickOpenItem& item) {
        return item.type == QuickOpenItem::Type::command && !m_actions->offers(item.action);
    });
    auto* controller = new QuickOpenController(std::move(items), PaletteActions::searchRoot(pane));
    auto* panel = new QuickOpenPanel(*controller, *m_services.themes, m_view.window());
    // The panel's constructor needs the controller, so the controller exists first and joins the
    // panel as its child afterwards; both then go together when the panel closes.
    controller->setParent(panel);
    connect(controller, &QuickOpenController::commandChosen, this,
            [this](const QString& action) { m_actions->runCommand(action); });
    connect(controller, &QuickOpenController::pathChosen, this,
            [this](const QString& path) { m_actions->goToFolder(path); });
    connect(controller, &QuickOpenController::fileChosen, this,
            [this](const FileItem& item) { m_actions->showFile(item); });
    currentQuickOpen() = panel;
    panel->showOver(m_view.window());
}

void WindowPalettes::showQuickSearch()
{
    closeCurrent(currentQuickSearch());
    PaneManager& pane = m_view.activePaneManager();
    // Items, path and provider are read once, from the pane active now, so a later switch of panes
    // does not retarget the open panel.
    auto* controller = new QuickSearchController(pane.listedItems(), pane.currentPath(), pane.provider());
    // An unbound action gives no value, hence an empty string, and the hint then names no key.
    const std::optional<CustomKeyboardShortcut> fullSearch
        = m_services.shortcuts->primaryShortcut(KeyboardAction::fullSearch);
    auto* panel = new QuickSearchPanel(*controller, fullSearch ? fullSearch->displayString() : QString(),
                                       m_view.window());
    controller->setParent(panel);
    connect(controller, &QuickSearchController::resultChosen, this,
            [this](const FileItem& item) { m_actions->revealPath(item.path()); });
    currentQuickSearch() = panel;
    panel->showCentred();
}

void WindowPalettes::toggleShortcuts()
{
    QPointer<KeyboardShortcutsPanel>& current = currentShortcuts();
    if (current && current->isVisible()) {
        closeCurrent(current);
        return;
    }
    // A panel that exists but is hidden is not reused: a new sheet is built, with the shortcuts as
    // they are now.
    closeCurrent(current);
    current = new KeyboardShortcutsPanel(
        ShortcutSheet::build(*m_services.shortcuts, MainMenuLayout::menus({})), m_view.window());
    current->showCentred();
}

// Null before the first opening and after the panel was closed and deleted.
QuickOpenPanel* WindowPalettes::quickOpenPanel()
{
    return currentQuickOpen();
}

QuickSearchPanel* WindowPalettes::quickSearchPanel()
{
    return currentQuickSearch();
}

KeyboardShortcutsPanel* WindowPalettes::shortcutsPanel()
{
    return currentShortcuts();
}
