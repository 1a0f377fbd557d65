/*
 * Builds the settings window from its tabbed pages and runs a search that swaps the tabs for a
 * list of matches. Edited text reaches updateSettingsSearch, which splits it into words, indexes
 * the pages when needed, stores the matches in m_searchRows and fills the list from them. List row
 * n stands for m_searchRows entry n, so the two have to change together. Choosing a match selects
 * its tab at once, then scrolls, focuses and flashes the control in a later turn of the event
 * loop. The services must be complete before the pages are built, since the pages receive copies
 * of them.
 */
#include "Quillmast/ui/settings/SettingsWindow.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/settings/SettingsSearchText.h"
#include "Quillmast/ui/settings/KeyboardShortcutsPage.h"
#include "Quillmast/ui/settings/RetroEffectsSettingsPage.h"
#include "Quillmast/ui/settings/SearchResultRowDelegate.h"
#include "Quillmast/ui/settings/SettingsSearchField.h"
#include "Quillmast/ui/settings/SettingsSearchFlash.h"
#include "Quillmast/ui/settings/SettingsSearchIndex.h"
#include "Quillmast/ui/settings/SidebarSettingsPage.h"
#include "Quillmast/ui/settings/TransfersSettingsPage.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/ScreenPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// X11's Caps Lock bit in a key event's native modifier state, which Qt's
// own modifier flags leave out.
constexpr quint32 x11LockMask = 0x2;

// Works from the top down, so a child has its new size before its own layout divides that space.
// Pages behind the current tab need this because Qt puts off laying out widgets that are not
// shown.
void layOut(QWidget* widget)
{
    // activate() returns early on a layout that counts as up to date, so invalidate() has to come
    // first.
    if (QLayout* layout = widget->layout()) {
        layout->invalidate();
        layout->activate();
    }
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        // isHidden() tests the child's own flag. isVisible() would be false for everything on a
        // page behind another tab, and nothing there would be laid out.
        if (childWidget && !childWidget->isWindow() && !childWidget->isHidden())
            layOut(childWidget);
    }
}

// Returns the nearest scroll area above the widget, or null when there is none. The walk starts at
// the parent, so a scroll area passed in does not find itself.
QScrollArea* enclosingScrollArea(QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            return area;
    }
    return nullptr;
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_services(std::move(services))
    , m_searchField(new SettingsSearchField(QStringLiteral("Search settings")))
    , m_tabs(new QTabWidget)
    , m_results(new QListWidget)
    , m_emptyLabel(new QLabel)
{
    // Has to run before buildTabs, which hands a copy of schedule to the Appearance page. The
    // timer is bound to context, so the work is dropped if context is destroyed first.
    if (!m_services.schedule) {
        m_services.schedule
            = [](std::chrono::milliseconds delay, QObject* context, std::function<void()> work) {
                  QTimer::singleShot(delay, context, std::move(work));
              };
    }
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(870, 550);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    auto* area = new QGridLayout;
    area->setContentsMargins(10, 10, 10, 10);
    // Tabs, results and the empty label share one grid cell. showResults hides either the tabs or
    // the list, and the label lies centred over the empty list.
    area->addWidget(m_tabs, 0, 0);
    area->addWidget(m_results, 0, 0);
    area->addWidget(m_emptyLabel, 0, 0, Qt::AlignCenter);
    layout->addLayout(area, 1);
    buildTabs();
    buildResultsView();
}

SettingsWindow::~SettingsWindow() = default;

QWidget* SettingsWindow::buildToolbar()
{
    auto* toolbar = new QWidget;
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 8, 10, 0);
    row->addStretch();
    m_searchField->setFixedWidth(240);
    row->addWidget(m_searchField);
    connect(m_searchField, &QLineEdit::textChanged, this, &SettingsWindow::settingsSearchChanged);
    // The filter sees a key before the line edit does, which lets Escape, Down and Return steer
    // the search instead of the text.
    m_searchField->installEventFilter(this);
    return toolbar;
}

// Dereferences app.defaults, sidebar, shortcuts and context, so these must be set; themes may be
// null. Pages are created first and added afterwards, so the tab order is independent of the order
// of construction.
void SettingsWindow::buildTabs()
{
    // Works on a copy whose shared fields are then overwritten: an app or context the caller put
    // inside general gives way to the window's own. The other service structs below are treated
    // the same way.
    GeneralSettingsServices general = m_services.general;
    general.app = m_services.app;
    general.context = m_services.context;
    m_generalPage = new GeneralSettingsPage(std::move(general));
    AppearanceSettingsServices appearance = m_services.appearance;
    appearance.themes = m_services.themes;
    appearance.app = m_services.app;
    appearance.context = m_services.context;
    appearance.schedule = m_services.schedule;
    m_appearancePage = new AppearanceSettingsPage(std::move(appearance));
    m_transfersPage = new TransfersSettingsPage(*m_services.app.defaults);
    m_sidebarPage = new SidebarSettingsPage(*m_services.sidebar);
    m_shortcutsPage = new KeyboardShortcutsPage(*m_services.shortcuts, *m_services.context->prompter);
    m_retroEffectsPage = new RetroEffectsSettingsPage(
        m_services.themes ? *m_services.themes : ThemeManager::shared(), *m_services.app.defaults);
    ExternalToolsPageServices tools = m_services.tools;
    tools.app = m_services.app;
    tools.context = m_services.context;
    m_externalToolsPage = new ExternalToolsSettingsPage(std::move(tools));
    PluginsSettingsServices plugins = m_services.plugins;
    plugins.app = m_services.app;
    plugins.context = m_services.context;
    m_pluginsPage = new PluginsSettingsPage(std::move(plugins));
    // This order is also the order of the pages in the search results, because the index walks the
    // tabs by position.
    addPage(m_generalPage, QStringLiteral("general"), QStringLiteral("General"));
    addPage(m_transfersPage, QStringLiteral("transfers"), QStringLiteral("Transfers"));
    addPage(m_appearancePage, QStringLiteral("appearance"), QStringLiteral("Appearance"));
    addPage(m_sidebarPage, QStringLiteral("sidebar"), QStringLiteral("Sidebar"));
    addPage(m_retroEffectsPage, QStringLiteral("retro"), QStringLiteral("Retro Effects"));
    addPage(m_shortcutsPage, QStringLiteral("shortcuts"), QStringLiteral("Keyboard Shortcuts"));
    addPage(m_pluginsPage, QStringLiteral("plugins"), QStringLiteral("Plugins"));
    addPage(m_externalToolsPage, QStringLiteral("tools"), QStringLiteral("External Tools"));
}

void SettingsWindow::addPage(QWidget* page, const QString& identifier, const QString& label)
{
    page->setObjectName(identifier);
    const int index = m_tabs->addTab(page, label);
    // The identifier travels as tab data, so lookups depend neither on the tab's position nor on
    // its visible label.
    m_tabs->tabBar()->setTabData(index, identifier);
}

void SettingsWindow::buildResultsView()
{
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list measures one row and takes that height for the rest, so headings and matches must
    // be equally tall.
    m_results->setUniformItemSizes(true);
    m_results->setItemDelegate(new SearchResultRowDelegate(m_results));
    m_results->hide();
    m_results->installEventFilter(this);
    // Clicks on page headings arrive here too; revealSearchResult ignores them.
    connect(m_results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { revealSearchResult(m_results->row(item)); });
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->hide();
}

QString SettingsWindow::tabIdentifier(int index) const
{
    return m_tabs->tabBar()->tabData(index).toString();
}

QString SettingsWindow::currentTabIdentifier() const
{
    return tabIdentifier(m_tabs->currentIndex());
}

bool SettingsWindow::isShowingResults() const
{
    // Asks for the list's own hidden flag, so the answer holds while the window itself is closed.
    // It is also true for a search without matches, since the list stays up beneath the empty
    // label.
    return !m_results->isHidden();
}

// Selecting the tab also puts away any search results but leaves the text in the field. An unknown
// identifier keeps the current tab.
void SettingsWindow::show(const QString& tabIdentifier)
{
    QWidget::show();
    raise();
    activateWindow();
    selectTab(tabIdentifier);
}

// QWidget::show() and the other ways of showing end up here, so placing the window at this point
// covers them. A window that is already visible is not moved.
void SettingsWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        placeOnScreen();
    QWidget::setVisible(visible);
}

// Window managers place a window without a stated position where they
// like (under the pointer, in a corner), so the window states its own
// every time it shows: centred at first, then where the user left it, kept
// inside the screen it is on, its frame included.
void SettingsWindow::placeOnScreen()
{
    // Once placed, the window's centre decides its screen. If that point is on no screen any more,
    // for example after a monitor was unplugged, the result is null and the window is centred
    // afresh.
    QScreen* screen = m_placed ? QGuiApplication::screenAt(geometry().center()) : nullptr;
    if (!screen) {
        // The window it was opened from is the active one: the menu or key that opened it was there.
        const QWidget* opener = QApplication::activeWindow();
        screen = opener && opener != this ? opener->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        setGeometry(ScreenPlacement::centred(size(), screen->availableGeometry()));
        m_placed = true;
    }
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // The thickness of the frame on each side: a client left edge of 110 and a frame left edge of
    // 108 give 2. The client rectangle is what setGeometry takes, so the frame has to be accounted
    // for separately.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    setGeometry(ScreenPlacement::keptInside(client, margins, screen->availableGeometry()));
}

void SettingsWindow::selectTab(const QString& identifier)
{
    showResults(false);
    for (int index = 0; index < m_tabs->count(); ++index) {
        if (tabIdentifier(index) == identifier) {
            m_tabs->setCurrentIndex(index);
            return;
        }
    }
}

// Hiding the results hides the empty label as well. Showing them leaves the label alone, because
// the caller knows whether there are matches.
void SettingsWindow::showResults(bool shown)
{
    m_tabs->setHidden(shown);
    m_results->setHidden(!shown);
    if (!shown)
        m_emptyLabel->hide();
}

bool SettingsWindow::isFindKey(const QKeyEvent& event)
{
    // The keypad flag tells where a key sits, not what is held down, so it is removed before the
    // exact comparison. Ctrl+Shift+F still fails, as Shift remains in the set.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_F && modifiers == Qt::ControlModifier
        && !(event.nativeModifiers() & x11LockMask);
}

// Receives the keys that the focused child did not use. Escape counts only without modifiers;
// other keys go on to the base class.
void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    if (isFindKey(*event)) {
        onFind();
        return;
    }
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        handleSettingsEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // This check also makes the cast below valid, since only key events may be treated as
    // QKeyEvent.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_searchField)
        return handleSearchFieldKey(key);
    if (watched == m_results && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        const QList<QListWidgetItem*> selected = m_results->selectedItems();
        // Without a selection the row is -1, which revealSearchResult turns away.
        revealSearchResult(selected.isEmpty() ? -1 : m_results->row(selected.first()));
        return true;
    }
    return false;
}

// Returning true keeps the key from the line edit; false lets it handle the key as usual, as
// happens for Down when there is no match to go to.
bool SettingsWindow::handleSearchFieldKey(QKeyEvent* event)
{
    if (isFindKey(*event)) {
        onFind();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Escape: handleSettingsEscape(); return true;
    case Qt::Key_Down: {
        const std::optional<int> first = firstSelectableSearchRow();
        if (!isShowingResults() || !first)
            return false;
        m_results->setFocus();
        m_results->setCurrentRow(*first, QItemSelectionModel::ClearAndSelect);
        m_results->scrollToItem(m_results->item(*first));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While the tabs are up, Return runs the search again if the field has text. With results
        // up it opens the selected row, or the first match when none is selected.
        if (!isShowingResults()) {
            settingsSearchFocused();
        } else if (const std::optional<int> first = firstSelectableSearchRow()) {
            const QList<QListWidgetItem*> selected = m_results->selectedItems();
            revealSearchResult(selected.isEmpty() ? *first : m_results->row(selected.first()));
        }
        return true;
    default: return false;
    }
}

// The text stays in the field after a match was opened, so finding again brings its results back,
// selected and ready to be typed over.
void SettingsWindow::onFind()
{
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    m_searchField->selectAll();
    settingsSearchFocused();
}

// Skips a text that was just searched. settingsSearchFocused has no such check, because it must
// bring back results for an unchanged text.
void SettingsWindow::settingsSearchChanged()
{
    if (m_searchField->text() != m_lastSearchQuery)
        updateSettingsSearch();
}

void SettingsWindow::settingsSearchFocused()
{
    if (!m_searchField->text().isEmpty())
        updateSettingsSearch();
}

// Escape works in two steps: any text, even a lone space, is cleared first, and an empty field
// closes the window.
void SettingsWindow::handleSettingsEscape()
{
    if (m_searchField->text().isEmpty()) {
        close();
        return;
    }
    m_searchField->clear();
    updateSettingsSearch();
}

void SettingsWindow::updateSettingsSearch()
{
    const QString query = m_searchField->text();
    m_lastSearchQuery = query;
    const QStringList words = SettingsSearchText::foldedWords(query);
    // A query without words ends the search and drops the index, so the next search reads the
    // pages anew.
    if (words.isEmpty()) {
        m_searchRows.clear();
        m_searchIndex.reset();
        showResults(false);
        return;
    }
    // While results stay on screen, further typing reuses the index and spares walking every page
    // per keystroke. Coming from the tabs it is rebuilt, since settings may have been changed
    // there.
    if (!m_searchIndex || !isShowingResults())
        m_searchIndex = buildSearchIndex();
    m_searchRows = matchRows(words);
    m_emptyLabel->setText(QStringLiteral("No settings match “") + query.trimmed() + QStringLiteral("”"));
    showResults(true);
    m_emptyLabel->setVisible(m_searchRows.isEmpty());
    fillResults();
}

QList<std::shared_ptr<SettingsSearchEntry>> SettingsWindow::buildSearchIndex()
{
    QList<std::shared_ptr<SettingsSearchEntry>> index;
    // Pages behind the current one may never have been given a size. They borrow the current
    // page's, so that their rows fall into place before indexTab pairs labels with controls by
    // position.
    const QSize area = m_tabs->currentWidget() ? m_tabs->currentWidget()->size() : m_tabs->size();
    const auto rowTexts = [this](QAbstractItemView* table) { return tableRowTexts(table); };
    for (int i = 0; i < m_tabs->count(); ++i) {
        QWidget* page = m_tabs->widget(i);
        if (!page->isVisible())
            page->resize(area);
        layOut(page);
        index += SettingsSearchIndex::indexTab(page, tabIdentifier(i), m_tabs->tabText(i), rowTexts);
    }
    return index;
}

// The shortcuts page supplies the texts for its own table; other tables are read through their
// model.
QStringList SettingsWindow::tableRowTexts(QAbstractItemView* table) const
{
    if (m_shortcutsPage && table == m_shortcutsPage->shortcutsTableView())
        return m_shortcutsPage->searchRowTexts();
    return SettingsSearchIndex::modelRowTexts(table);
}

// Needs m_searchIndex to hold a value. Two matches on one page and one on the next give five rows:
// heading, match, match, heading, match.
QList<SettingsSearchRow> SettingsWindow::matchRows(const QStringList& words) const
{
    QList<SettingsSearchRow> rows;
    QString lastPage;
    const auto add = [&](SettingsSearchRow row) {
        // A heading is added just before a page's first match, so a page without matches gets
        // none. This relies on the entries of a page being next to each other in the index.
        if (rows.isEmpty() || row.entry->page != lastPage)
            rows.append({row.entry->page, nullptr, 0, {}});
        lastPage = row.entry->page;
        rows.append(std::move(row));
    };
    for (const std::shared_ptr<SettingsSearchEntry>& entry : std::as_const(*m_searchIndex)) {
        if (!entry->isTable) {
            if (SettingsSearchText::containsAll(entry->searchText, words))
                add({{}, entry, 0, {}});
            continue;
        }
        // Words the page and heading already hold are used up; the rest
        // select rows.
        const QString context = SettingsSearchText::fold(entry->page + QLatin1Char(' ') + entry->section);
        QStringList tableWords;
        // For “sidebar tags” on the Sidebar page, the page name uses up “sidebar” and the rows are
        // searched for “tags” alone.
        for (const QString& word : words) {
            if (!context.contains(word))
                tableWords.append(word);
        }
        // With no word left, every table row would match, so the table is not listed.
        if (tableWords.isEmpty())
            continue;
        int count = 0;
        for (const QString& row : std::as_const(entry->tableRows)) {
            if (SettingsSearchText::containsAll(row, tableWords))
                ++count;
        }
        if (count > 0)
            add({{}, entry, count, tableWords});
    }
    return rows;
}

void SettingsWindow::fillResults()
{
    m_results->clear();
    QFont bold = m_results->font();
    bold.setBold(true);
    for (const SettingsSearchRow& row : std::as_const(m_searchRows)) {
        auto* item = new QListWidgetItem;
        if (row.isPage()) {
            item->setText(row.page);
            item->setFont(bold);
            // Without the selectable flag a heading cannot become the selected row, so Return
            // never lands on one.
            item->setFlags(Qt::ItemIsEnabled);
        } else {
            const SettingsSearchEntry& entry = *row.entry;
            QString title = entry.label;
            if (entry.isTable)
                title = row.matchCount == 1
                    ? QStringLiteral("1 matching entry")
                    : QString::number(row.matchCount) + QStringLiteral(" matching entries");
            // A table with three matching rows under a heading “Tools” reads “Tools ▸ 3 matching
            // entries”.
            item->setText(entry.section.isEmpty() ? title : entry.section + QStringLiteral(" ▸ ") + title);
            const QString help = entry.help.join(QLatin1Char('\n'));
            if (!help.isEmpty())
                item->setToolTip(help);
        }
        m_results->addItem(item);
    }
    m_results->clearSelection();
    if (!m_searchRows.isEmpty())
        m_results->scrollToTop();
}

// As row 0 is a page heading whenever there are rows, this gives 1 for any search with matches.
std::optional<int> SettingsWindow::firstSelectableSearchRow() const
{
    for (int row = 0; row < m_searchRows.size(); ++row) {
        if (!m_searchRows.at(row).isPage())
            return row;
    }
    return std::nullopt;
}

void SettingsWindow::revealSearchResult(int row)
{
    if (row < 0 || row >= m_searchRows.size() || m_searchRows.at(row).isPage())
        return;
    // A copy, because a new search may replace m_searchRows before the timer below fires. Its
    // shared pointer keeps the entry alive until then.
    const SettingsSearchRow result = m_searchRows.at(row);
    selectTab(result.entry->tabIdentifier);
    // The shortcuts table is narrowed through its own search field, using the words not already
    // used up by page and heading, rather than by selecting a row.
    if (m_shortcutsPage && result.entry->table == m_shortcutsPage->shortcutsTableView()) {
        m_shortcutsPage->shortcutsSearchField()->setText(result.tableWords.join(QLatin1Char(' ')));
        m_shortcutsPage->shortcutsSearchChanged();
    }
    layOut(this);
    QPointer<SettingsWindow> window(this);
    // Waiting one turn lets the events of the tab change be handled before anything is scrolled or
    // focused. The timer dies with the window.
    QTimer::singleShot(0, this, [window, result] {
        if (window)
            window->highlightRevealedEntry(result.entry, result.tableWords);
    });
}

void SettingsWindow::highlightRevealedEntry(const std::shared_ptr<SettingsSearchEntry>& entry,
                                            const QStringList& tableWords)
{
    QWidget* target = entry->target;
    // In the meantime the control may have gone, or another tab may have come up; then nothing is
    // scrolled or focused.
    if (!target || !target->isVisible())
        return;
    QAbstractItemView* table = entry->table;
    if (table && !(m_shortcutsPage && table == m_shortcutsPage->shortcutsTableView())) {
        // Rows are matched again on their present texts, and the first match is selected. Position
        // in this list must equal the model row.
        const QStringList rows = tableRowTexts(table);
        for (int row = 0; row < rows.size(); ++row) {
            if (SettingsSearchText::containsAll(rows.at(row), tableWords)) {
                const QModelIndex index = table->model()->index(row, 0, table->rootIndex());
                table->selectionModel()->select(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                table->scrollTo(index);
                break;
            }
        }
    }
    if (QScrollArea* area = enclosingScrollArea(target))
        area->ensureWidgetVisible(target, 12, 24);
    if (table)
        table->setFocus(Qt::OtherFocusReason);
    else if (target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::OtherFocusReason);
    flashSearchTarget(target);
}

void SettingsWindow::flashSearchTarget(QWidget* target)
{
    if (!target->parentWidget())
        return;
    QPointer<SettingsSearchFlash> flash = new SettingsSearchFlash(target);
    m_flash = flash;
    // The timer holds its own pointer instead of reading m_flash, so an earlier timer cannot
    // remove a later flash. If the flash is already gone the pointer is null and delete does
    // nothing.
    m_services.schedule(flashDuration, this, [flash] { delete flash.data(); });
}
