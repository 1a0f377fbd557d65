#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/ui/settings/AppearanceSettingsPage.h"
#include "Quillmast/ui/settings/ExternalToolsSettingsPage.h"
#include "Quillmast/ui/settings/GeneralSettingsPage.h"
#include "Quillmast/ui/settings/PluginsSettingsPage.h"
#include "Quillmast/ui/settings/SettingsSearchEntry.h"
#include "Quillmast/ui/settings/SettingsSearchFlash.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class KeyboardShortcutSettings;
class KeyboardShortcutsPage;
class QKeyEvent;
class QLabel;
class QListWidget;
class QTabWidget;
class RetroEffectsSettingsPage;
class SettingsSearchField;
class SidebarConfiguration;
class SidebarSettingsPage;
class ThemeManager;
class TransfersSettingsPage;
struct WindowContext;

struct SettingsWindowServices
{
    // The settings the pages edit and the center their changes are announced at.
    AppContext app = AppContext::shared();
    KeyboardShortcutSettings* shortcuts = nullptr;
    SidebarConfiguration* sidebar = nullptr;
    // Where the pages ask, and the window their alerts belong to.
    const WindowContext* context = nullptr;
    // What the General tab works with beyond the defaults, context and center above.
    GeneralSettingsServices general;
    // The shared theme manager when null.
    ThemeManager* themes = nullptr;
    // What the External Tools tab works with beyond the defaults, context and center above.
    ExternalToolsPageServices tools;
    // What the Appearance tab works with beyond the themes, defaults, context, center and schedule above.
    AppearanceSettingsServices appearance;
    // What the Plugins tab works with beyond the defaults and context above.
    PluginsSettingsServices plugins;
    // Runs work after a delay while context lives; a single-shot timer
    // unless a test steps the time itself.
    std::function<void(std::chrono::milliseconds, QObject* context, std::function<void()>)> schedule;
};

// The Settings window: eight tabs and, in its toolbar, a search over the
// settings of every page. Typing replaces the tabs by the matching settings,
// grouped by page; choosing one opens its page, scrolls it into view,
// focuses it and makes it flash. Ctrl+F (Ctrl alone) focuses the search
// and runs it again; Escape clears a search, or closes the window when
// there is none. Closing only hides it: its tabs, positions and search
// text survive until it shows again. It first shows centred on the screen
// of the window it was opened from, and every time inside the screen.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds flashDuration{1300};

    explicit SettingsWindow(SettingsWindowServices services, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    using QWidget::show;
    // Shows the window in front with the tab of that identifier.
    void show(const QString& tabIdentifier);

    QTabWidget* tabs() const { return m_tabs; }
    QString tabIdentifier(int index) const;
    QString currentTabIdentifier() const;
    SettingsSearchField* searchField() const { return m_searchField; }
    QListWidget* resultsTable() const { return m_results; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    bool isShowingResults() const;
    const QList<SettingsSearchRow>& searchRows() const { return m_searchRows; }
    KeyboardShortcutsPage* shortcutsPage() const { return m_shortcutsPage; }
    SidebarSettingsPage* sidebarPage() const { return m_sidebarPage; }
    TransfersSettingsPage* transfersPage() const { return m_transfersPage; }
    GeneralSettingsPage* generalPage() const { return m_generalPage; }
    RetroEffectsSettingsPage* retroEffectsPage() const { return m_retroEffectsPage; }
    ExternalToolsSettingsPage* externalToolsPage() const { return m_externalToolsPage; }
    AppearanceSettingsPage* appearancePage() const { return m_appearancePage; }
    PluginsSettingsPage* pluginsPage() const { return m_pluginsPage; }
    // The flash of the last revealed setting, while it is up.
    SettingsSearchFlash* flash() const { return m_flash; }

    // Adds a page after the eight; tests index pages of their own this way.
    void addPage(QWidget* page, const QString& identifier, const QString& label);

    void selectTab(const QString& identifier);
    void updateSettingsSearch();
    void settingsSearchFocused();
    void handleSettingsEscape();
    void revealSearchResult(int row);
    // The index of the first row that is a match; none with only page rows.
    std::optional<int> firstSelectableSearchRow() const;

    // Ctrl with no Shift, Alt or Super, and Caps Lock off, with F.
    static bool isFindKey(const QKeyEvent& event);

    // Places the window before it shows: see placeOnScreen.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTabs();
    QWidget* buildToolbar();
    void buildResultsView();
    void placeOnScreen();
    void onFind();
    void settingsSearchChanged();
    bool handleSearchFieldKey(QKeyEvent* event);
    QList<std::shared_ptr<SettingsSearchEntry>> buildSearchIndex();
    QList<SettingsSearchRow> matchRows(const QStringList& words) const;
    void showResults(bool shown);
    void fillResults();
    QStringList tableRowTexts(QAbstractItemView* table) const;
    void highlightRevealedEntry(const std::shared_ptr<SettingsSearchEntry>& entry,
                                const QStringList& tableWords);
    void flashSearchTarget(QWidget* target);

    SettingsWindowServices m_services;
    SettingsSearchField* m_searchField;
    QTabWidget* m_tabs;
    QListWidget* m_results;
    QLabel* m_emptyLabel;
    GeneralSettingsPage* m_generalPage = nullptr;
    AppearanceSettingsPage* m_appearancePage = nullptr;
    TransfersSettingsPage* m_transfersPage = nullptr;
    SidebarSettingsPage* m_sidebarPage = nullptr;
    KeyboardShortcutsPage* m_shortcutsPage = nullptr;
    RetroEffectsSettingsPage* m_retroEffectsPage = nullptr;
    ExternalToolsSettingsPage* m_externalToolsPage = nullptr;
    PluginsSettingsPage* m_pluginsPage = nullptr;
    QPointer<SettingsSearchFlash> m_flash;

    std::optional<QList<std::shared_ptr<SettingsSearchEntry>>> m_searchIndex;
    QList<SettingsSearchRow> m_searchRows;
    QString m_lastSearchQuery;
    bool m_placed = false;
};
