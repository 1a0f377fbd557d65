/*
 * Ties one pane's model to its file views and to the chrome around them. User actions in the
 * views, the header and the filter bar come in as signals and go to the model, to the click
 * handling or out as signals of this class; changes of the model come back through the updater as
 * a full reload or a row refresh. Theme, settings and admin mode changes take their own path and
 * restyle what is already there. The constructor builds the views first, then the chrome, and only
 * then observes and applies the theme, because those later steps use both.
 */
#include "Quillmast/ui/pane/PaneViewController.h"

#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/feedback/PerfInterval.h"
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/keyboard/dispatch/EnterItemRule.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/panecommands/CursorCommands.h"
#include "Quillmast/model/panecommands/FolderSizeColumn.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/model/paneview/PaneViewUpdater.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "Quillmast/ui/pane/CursorInfoBar.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/GoToPathSheet.h"
#include "Quillmast/ui/pane/ListRowClicks.h"
#include "Quillmast/ui/pane/ListSelectionMirror.h"
#include "Quillmast/ui/pane/PaneBorderView.h"
#include "Quillmast/ui/pane/PaneContextMenuTrigger.h"
#include "Quillmast/ui/pane/PaneHeaderBinding.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/PaneList.h"
#include "Quillmast/ui/pane/PaneListColumns.h"
#include "Quillmast/ui/pane/QuickFilterBar.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStackedWidget>

PaneViewController::PaneViewController(PaneManager& pane, const PaneViewServices& services, QWidget* parent)
    : QWidget(parent)
    , m_pane(pane)
    , m_services(services)
    , m_sizes(std::make_unique<FolderSizeColumn>(pane.rows(), pane.location(), *services.app.folderSizes,
                                                 *services.app.defaults))
    , m_cellText(*services.app.clock)
{
    // The fill takes the palette's Window colour, which applyTheme sets from the theme.
    setAutoFillBackground(true);
    buildTable();
    buildChrome();
    m_list->columns().setupTableColumns();
    observe();
    applyTheme(*m_services.themes->currentTheme());
    // m_viewMode starts as the list, so a pane already in list mode returns from this call at
    // once; the stacked area shows the list as its first page.
    setViewMode(m_pane.viewMode());
    // The rows the model already holds; later changes arrive through the updater.
    reloadTableView();
}

// Defined here because the header only declares FolderSizeColumn, and the unique pointer needs the
// complete type to delete it.
PaneViewController::~PaneViewController() = default;

void PaneViewController::buildTable()
{
    m_fileViews = new QStackedWidget(this);
    // The list asks for its texts through this callback, so the size column and the other columns
    // can draw on different sources without the list knowing.
    m_list = new PaneList(
        m_pane, *m_sizes,
        [this](const FileItem& item, FileColumn column, bool isCursor) {
            return cellText(item, column, isCursor);
        },
        m_services, *m_fileViews, this);
    m_table = &m_list->view();
    m_scroller = std::make_unique<ListScroller>(m_pane.rows(), *m_table);
    m_table->setClickAnnouncer([this] { announceClick(); });
    m_clicks = new ListRowClicks(m_pane.rows(), m_pane, *m_table, *m_services.app.defaults, this);
    connect(m_clicks, &ListRowClicks::cursorOrSelectionChanged, this,
            &PaneViewController::refreshCursorAndSelection);
    connect(m_clicks, &ListRowClicks::openRequested, this, &PaneViewController::openItem);
    connect(&m_list->selectionMirror(), &ListSelectionMirror::rowsSelected, this,
            &PaneViewController::applyAccessibilitySelection);
    m_fileViews->addWidget(m_table);

    // The other modes report through the same slots as the list, so a click or an opening has the
    // same effect in every view mode.
    m_modeViews
        = new PaneModeViews(m_pane, *m_fileViews, *m_table,
                            {m_services.thumbnails, m_services.themes, m_services.app.defaults}, this);
    connect(m_modeViews, &PaneModeViews::clicked, this, &PaneViewController::announceClick);
    connect(m_modeViews, &PaneModeViews::openRequested, this, &PaneViewController::openItem);
    // Goes straight out as a signal and skips openItem, so the rule that enters folders and
    // archives is not asked.
    connect(m_modeViews, &PaneModeViews::openWithDefaultAppRequested, this,
            [this](const FileItem& item) { Q_EMIT openRequested(ItemOpening::openWithDefaultApp, item); });
    connect(m_modeViews, &PaneModeViews::quickFilterRequested, this, &PaneViewController::showQuickFilter);
}

FileTableModel* PaneViewController::tableModel() const
{
    return &m_list->model();
}

PaneListColumns& PaneViewController::listColumns() const
{
    return m_list->columns();
}

void PaneViewController::observe()
{
    // Rows have two levels of update: fullReloadDue rebuilds everything, rowRefreshDue touches
    // only cursor and selection.
    m_updater = new PaneViewUpdater(m_pane.location(), m_pane.rows(), m_pane.load(), m_pane.options(), this);
    connect(m_updater, &PaneViewUpdater::fullReloadDue, this, &PaneViewController::reloadTableView);
    connect(m_updater, &PaneViewUpdater::rowRefreshDue, this, &PaneViewController::refreshCursorAndSelection);

    NotificationCenter& center = *m_services.app.notifications;
    center.addObserver(this, ColumnConfiguration::columnVisibilityChanged, nullptr,
                       [this](const Notification&) { rebuildColumns(); });
    center.addObserver(this, listAppearanceChanged, nullptr,
                       [this](const Notification&) { listAppearanceDidChange(); });
    // Admin mode shows in the pane's border, which updateActiveAppearance draws with the mode's
    // current value.
    center.addObserver(this, AdminModeManager::adminModeDidChangeNotification, nullptr,
                       [this](const Notification&) { updateActiveAppearance(); });
    connect(m_services.themes, &ThemeManager::themeDidChange, this,
            [this] { applyTheme(*m_services.themes->currentTheme()); });
    // Whatever changed while the application was in the background shows at once.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            reloadTableView();
    });
}

// --- view mode ---

void PaneViewController::setViewMode(ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // The column browser's selection belongs to that mode alone; left in the model, it would
    // outlast the view that made it.
    if (mode != ViewMode::columnBrowser && m_pane.columnBrowserSelection())
        m_pane.setColumnBrowserSelection(std::nullopt);
    if (mode == ViewMode::list)
        m_list->applyListAppearance();
    // Only a pane whose view had the keyboard gives it to its new view: a
    // theme switches both panes, and the inactive one must not take it.
    QWidget* focus = QApplication::focusWidget();
    // Read before the switch: afterwards shownFileView already names the new view, and the old
    // view's focus could no longer be recognised. A child of the view counts too, since the focus
    // may be inside it.
    const bool hadFocus = focus && (focus == shownFileView() || shownFileView()->isAncestorOf(focus));
    // m_viewMode keeps the requested mode even where the list stands in for it, so code that needs
    // the widget on screen asks shownFileView.
    m_modeViews->show(mode, isOnLocalProvider());
    if (hadFocus && isVisible())
        shownFileView()->setFocus();
    layoutViews();
    Q_EMIT viewModeShown();
}

QWidget* PaneViewController::shownFileView() const
{
    return m_fileViews->currentWidget();
}

// --- active pane, theme and focus ---

void PaneViewController::setActive(bool active)
{
    m_isActive = active;
    updateActiveAppearance();
}

void PaneViewController::setFocusElsewhere(bool elsewhere)
{
    if (elsewhere == m_focusElsewhere)
        return;
    m_focusElsewhere = elsewhere;
    updateActiveAppearance();
}

// Collects everything that depends on the pane being active: model, header, opacity and border. It
// reads the settings and the theme anew at each call, so callers only need to call it after a
// change.
void PaneViewController::updateActiveAppearance()
{
    m_list->model().setActivePane(m_isActive);
    m_chrome->header()->setActive(m_isActive);
    const std::shared_ptr<const Theme> theme = m_services.themes->currentTheme();
    const ListViewSettings settings(*m_services.app.defaults);
    // Retro themes mark the inactive pane by its frame alone.
    const bool dimmed = !m_isActive && settings.emphasizesActivePane() && !theme->supportsRetroEffects();
    // An inactive pane is drawn at 0.72 when the setting asks for emphasis and the theme is not a
    // retro one; with either condition missing it stays at 1.0.
    m_table->setContentOpacity(dimmed ? 0.72 : 1.0);
    // The admin mode service may be null, which counts as off.
    const bool adminModeOn = m_services.adminMode && m_services.adminMode->alwaysUseAdminForSession();
    m_chrome->border().showActivity(m_isActive, m_focusElsewhere, *theme, settings, adminModeOn);
}

void PaneViewController::applyTheme(const Theme& theme)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme.backgroundColor());
    colors.setColor(QPalette::Base, theme.backgroundColor());
    setPalette(colors);

    m_list->applyTheme(theme);
    m_chrome->applyTheme(theme);
    updateCursorInfoLine();
    updateActiveAppearance();
    layoutViews();
    m_chrome->headerBinding().update(isOnLocalProvider());
    // The overlay takes its colours from the theme only when it is shown with a state and keeps no
    // theme itself, so it has to be filled again here.
    updateStatusOverlay();

    m_modeViews->applyTheme(theme);
    m_list->applyThemeIconColumn(theme);
}

void PaneViewController::listAppearanceDidChange()
{
    m_list->applyListAppearance();
}

void PaneViewController::restoreFocusToFileView()
{
    // A hidden pane leaves the focus where it is.
    if (isVisible())
        shownFileView()->setFocus();
}

void PaneViewController::setContextMenuHandler(std::function<void(const QPoint&, bool)> handler)
{
    m_contextMenu->setHandler(std::move(handler));
}

// The setting decides whether a click may switch panes; when it is off, nothing is posted. The
// notification carries the pane model to tell which pane was clicked.
void PaneViewController::announceClick()
{
    if (ListViewSettings(*m_services.app.defaults).clickToSwitchPane())
        m_services.app.notifications->post(FileTableView::paneDidReceiveClick, &m_pane);
}

// --- layout ---

void PaneViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViews();
    updateCursorInfoLine();
}

// The chrome places its parts around the file views when told to, so this must follow whatever
// shows or hides a part, such as the filter bar.
void PaneViewController::layoutViews()
{
    m_chrome->layout(*m_fileViews);
}

// --- updates ---

void PaneViewController::reloadTableView()
{
    const double start = PerfStats::now();
    PerfInterval interval("Full reload");
    m_chrome->headerBinding().update(isOnLocalProvider());
    // The model may have changed its mode by itself; the view catches up before its contents are
    // reloaded.
    if (m_pane.viewMode() != m_viewMode)
        setViewMode(m_pane.viewMode());
    // A bar whose field has the focus stays: the user has just opened it, and
    // a refresh that lands meanwhile must not take it away.
    if (m_pane.filterText().isEmpty() && !filterBar()->isHidden()
        && !filterBar()->filterField()->hasFocus()) {
        filterBar()->clear();
        filterBar()->hide();
        layoutViews();
    }
    // isHidden asks about the bar alone, so a bar left open in a pane that is not on screen still
    // counts as open. The test is repeated because the step above may just have hidden it.
    if (!filterBar()->isHidden())
        filterBar()->updateResultCount();
    updateStatusOverlay();
    m_list->reload();
    // Follows the list's reload, because the cursor's row must exist before it can be scrolled to.
    scrollToCursor();
    m_modeViews->reload(m_viewMode, isOnLocalProvider());
    updateCursorInfoLine();
    // After a reload the mirror is invalidated before it is used again; a row refresh, which keeps
    // the rows, goes without this.
    m_list->selectionMirror().invalidate();
    mirrorSelectionForAccessibility();
    interval.end();
    PerfStats::recordReload(PerfStats::elapsedMs(start));
}

void PaneViewController::refreshCursorAndSelection()
{
    const int rows = int(m_pane.filteredItems().size());
    // With 55 rows in the table and 40 items left in the model, row numbers no longer match and
    // only a full reload helps. The test compares counts alone, so a new listing of the same
    // length has to arrive as fullReloadDue.
    if (m_list->model().rowCount() != rows) {
        reloadTableView();
        return;
    }
    const double start = PerfStats::now();
    PerfInterval interval("Row refresh");
    m_list->refreshRows();
    scrollToCursor();
    m_modeViews->refreshCursorAndSelection();
    updateCursorInfoLine();
    mirrorSelectionForAccessibility();
    interval.end();
    PerfStats::recordRowRefresh(PerfStats::elapsedMs(start));
}

void PaneViewController::rebuildColumns()
{
    m_list->rebuildColumns();
}

QString PaneViewController::cellText(const FileItem& item, FileColumn column, bool isCursor)
{
    // Sizes come from FolderSizeColumn, for files as well as folders. The parent entry is left to
    // the general text, like the other columns, and those do not depend on isCursor.
    if (column == FileColumn::size && !item.isParentDirectoryEntry())
        return m_sizes->sizeText(item, isCursor);
    return m_cellText.text(item, column,
                           ListCellText::RowContext{isOnLocalProvider(), m_pane.gitStatus(item)});
}

bool PaneViewController::isOnLocalProvider() const
{
    return m_pane.isLocalProvider();
}

// --- folder sizes ---

void PaneViewController::calculateFolderSizes()
{
    // Only a measurement on a server needs a message, shown for five seconds; a beep tells that
    // there was nothing to measure there.
    switch (m_list->calculateFolderSizes()) {
    case FolderSizeColumn::Measurement::local: break;
    case FolderSizeColumn::Measurement::remote:
        Q_EMIT temporaryMessageRequested(FolderSizeColumn::serverMeasurementMessage, std::chrono::seconds(5));
        break;
    case FolderSizeColumn::Measurement::nothingOnServer: QApplication::beep(); break;
    }
}

// --- mouse ---

void PaneViewController::tableViewClicked(int row, Qt::KeyboardModifiers modifiers, quint64 time)
{
    m_clicks->click(row, modifiers, time);
}

void PaneViewController::tableViewDoubleClicked(int row, quint64 time)
{
    m_clicks->doubleClick(row, time);
}

void PaneViewController::openItem(const FileItem& item)
{
    // Archives open as folders unless the setting says otherwise, since a missing value counts as
    // true.
    const bool archivesAsFolders
        = m_services.app.defaults->boolValue(CursorCommands::openArchivesAsFoldersKey).value_or(true);
    switch (EnterItemRule::step(item, archivesAsFolders)) {
    case EnterStep::goUp:
    // Going up needs no code of its own: the parent entry's path is navigated to like that of a
    // folder.
    case EnterStep::openFolder: m_pane.navigate(item.path()); break;
    case EnterStep::openArchive: Q_EMIT openRequested(ItemOpening::openArchive, item); break;
    case EnterStep::extractArchive: Q_EMIT openRequested(ItemOpening::extractArchive, item); break;
    case EnterStep::openWithDefaultApp: Q_EMIT openRequested(ItemOpening::openWithDefaultApp, item); break;
    }
}

// --- accessibility ---

// Only the list has rows that clients read; the other modes mirror nothing.
void PaneViewController::mirrorSelectionForAccessibility()
{
    // Compares the widget on screen, not m_viewMode, so the list is also mirrored when it stands
    // in for the column browser.
    if (shownFileView() == m_table)
        m_list->selectionMirror().mirror();
}

// A client's choice counts as a click on the list.
void PaneViewController::applyAccessibilitySelection(const QList<int>& rows)
{
    // Posted directly and not through announceClick, so it goes out even when clicks are set not
    // to switch panes. It precedes the focus and the selection, as with a real click, which lands
    // in a pane before it selects.
    m_services.app.notifications->post(FileTableView::paneDidReceiveClick, &m_pane);
    if (!m_table->hasFocus())
        m_table->setFocus(Qt::OtherFocusReason);
    m_clicks->selectRows(rows);
}

// --- drops ---

void PaneViewController::setPaneDrop(PaneDrop* drop)
{
    m_list->setPaneDrop(drop);
}

// --- chrome ---

void PaneViewController::buildChrome()
{
    // Dialogs go through the window's own prompter; without a context, or with one that has no
    // prompter, the shared widget prompter serves.
    m_chrome
        = new PaneChrome(m_pane, *m_services.themes, *m_services.app.defaults,
                         m_services.context && m_services.context->prompter ? *m_services.context->prompter
                                                                            : WidgetPrompter::shared(),
                         *this);
    connect(&m_chrome->headerBinding(), &PaneHeaderBinding::pathClicked, this,
            &PaneViewController::showGoToPathDialog);
    // A press on the header is a click in the pane, which it makes active.
    connect(headerView(), &PaneHeaderView::pressed, this, &PaneViewController::announceClick);
    // The keyboard goes back to the list, not to the header; an inactive
    // pane (the setting kept it so) leaves it in the active one.
    connect(&m_chrome->headerBinding(), &PaneHeaderBinding::breadcrumbReached, this, [this] {
        if (m_isActive)
            restoreFocusToFileView();
    });
    // The signal brings the reload flag along, so the bar decides whether leaving it also reloads
    // the rows.
    connect(filterBar(), &QuickFilterBar::leaveRequested, this, &PaneViewController::leaveQuickFilter);
    // The cursor can move while the keyboard stays in the filter field, and the list must then
    // follow it.
    connect(filterBar(), &QuickFilterBar::cursorMoved, this, &PaneViewController::scrollToCursor);
    m_goToPath = new GoToPathSheet(m_pane.location(), m_pane, this);
    m_contextMenu = new PaneContextMenuTrigger(*this);
}

void PaneViewController::updateCursorInfoLine()
{
    m_chrome->cursorInfoBar()->showItem(m_pane.cursorItem());
}

QWidget* PaneViewController::cursorInfoBar() const
{
    return m_chrome->cursorInfoBar();
}

QString PaneViewController::cursorInfoText() const
{
    return m_chrome->cursorInfoBar()->text();
}

void PaneViewController::showQuickFilter()
{
    filterBar()->show();
    layoutViews();
    // The focus comes last, once the bar is visible and in place. From then on, a reload keeps the
    // bar even though its text is still empty.
    filterBar()->focus();
}

void PaneViewController::hideQuickFilter()
{
    // The filter is cleared first, so that the reload at the end of leaveQuickFilter already shows
    // the unfiltered rows.
    filterBar()->clear();
    leaveQuickFilter(true);
}

void PaneViewController::leaveQuickFilter(bool reload)
{
    filterBar()->hide();
    layoutViews();
    // Hiding a focused field makes Qt pass the focus on to some other widget, so it is set
    // explicitly after the hiding.
    restoreFocusToFileView();
    if (reload)
        reloadTableView();
}

void PaneViewController::showGoToPathDialog()
{
    // The sheet is attached to the pane's window, so a pane that is not on screen opens none.
    if (isVisible())
        m_goToPath->open(window());
}

GoToPathDialog* PaneViewController::goToPathDialog() const
{
    return m_goToPath->dialog();
}

void PaneViewController::setServerAddressHandler(std::function<bool(const QString&)> handler)
{
    m_goToPath->setServerAddressHandler(std::move(handler));
}
