#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/palette/PaletteActions.h"
#include "Quillmast/ui/search/FullSearchWindow.h"
#include "Quillmast/ui/search/SearchResultActions.h"

#include <QObject>

#include <memory>

class CommandRegistry;
class DualPaneViewController;
class FileOpener;
class KeyboardShortcutSettings;
class KeyboardShortcutsPanel;
class PluginManager;
class QuickOpenPanel;
class QuickSearchPanel;
class ThemeManager;

// What a window's palettes take from the application; tests pass their own.
struct WindowPalettesServices
{
    KeyboardShortcutSettings* shortcuts = nullptr;
    // Where the recent folders and the search settings are kept.
    AppContext app;
    ThemeManager* themes = nullptr;
    // Opens a file with its default application; the desktop's opener when empty.
    PaletteActions::OpenFile openFile;
    // Whose commands Quick Open lists; none when null.
    PluginManager* plugins = nullptr;
    // Moves a Full Search hit into a folder of this computer; none leaves
    // "Move To..." off.
    SearchResultActions::MoveItem moveSearchHit;
    // Opens the hits of servers and archives as private copies; none
    // (or null) leaves them closed.
    std::function<FileOpener*()> searchHitOpener;
    // Opens an archive of this computer in the active pane at an entry;
    // none takes the pane to the archive file instead.
    FullSearchWindow::ArchiveEntrySelected revealArchiveEntry;
};

// The palettes of a main window: Quick Open (the command palette), Quick
// Search and the keyboard cheat sheet, reached through the window's
// commands quickOpen, quickSearch and help, and the Full Search window
// (fullSearch). Each kind has one window at a time in the whole
// application: opening one closes the one before. What a palette reports
// acts on the window's pane active at that moment.
struct SavedSearch;

class WindowPalettes : public QObject
{
    Q_OBJECT

public:
    WindowPalettes(DualPaneViewController& view, CommandRegistry& commands, WindowPalettesServices services,
                   QObject* parent = nullptr);
    ~WindowPalettes() override;

    void showQuickOpen();
    void showQuickSearch();
    // Search Files on the active pane's folder, local or on its server.
    void showFullSearch();
    // Opens Full Search for the active pane's folder on the local disk and runs the saved search.
    void showSavedSearch(const SavedSearch& search);
    // Opens the sheet built from the bindings of now, or closes it when shown.
    void toggleShortcuts();

    // The open one of the application, or null.
    static QuickOpenPanel* quickOpenPanel();
    static QuickSearchPanel* quickSearchPanel();
    static KeyboardShortcutsPanel* shortcutsPanel();

private:
    FullSearchWindow::ResultSelected resultReveal();
    // credential: the saved connection of the server searched, if any.
    FullSearchWindow::SendResults resultsToOtherPane(std::optional<StoredCredential> credential);
    void openFullSearch(const std::function<FullSearchWindow*()>& open);

    DualPaneViewController& m_view;
    WindowPalettesServices m_services;
    std::unique_ptr<PaletteActions> m_actions;
};
