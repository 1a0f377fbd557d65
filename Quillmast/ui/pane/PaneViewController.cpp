#include "Quillmast/ui/pane/PaneViewController.h"

#include "Quillmast/model/clipboard/ClipboardCommands.h"
#include "Quillmast/model/clipboard/ProviderInstances.h"
#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/commands/CursorCommands.h"
#include "Quillmast/model/feedback/PerfInterval.h"
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/foldersize/FolderSizeColumn.h"
#include "Quillmast/model/keyboard/dispatch/EnterItemRule.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/model/paneview/PaneViewUpdater.h"
#include "Quillmast/model/paneview/RightButtonSelection.h"
#include "Quillmast/ui/pane/CursorInfoBar.h"
#include "Quillmast/ui/pane/FileRowDelegate.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/GoToPathDialog.h"
#include "Quillmast/ui/pane/ListFonts.h"
#include "Quillmast/ui/pane/ListSelectionMirror.h"
#include "Quillmast/ui/pane/PaneBorderView.h"
#include "Quillmast/ui/pane/PaneDragData.h"
#include "Quillmast/ui/pane/PaneDropTarget.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/PaneListColumns.h"
#include "Quillmast/ui/pane/PaneStatusOverlay.h"
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"
#include "Quillmast/ui/pane/QuickFilterBar.h"
#include "Quillmast/ui/pane/StatusOverlayAction.h"
#include "Quillmast/ui/pane/StatusOverlayState.h"
#include "Quillmast/ui/pane/ThemedTableHeaderView.h"
#include "Quillmast/ui/paneview/PaneModeViews.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/core/NotificationCenter.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>

#include <typeinfo>

namespace {

// The margin the framed retro themes keep free for their frame lines.
int frameInset(const Theme& theme)
{
    switch (theme.paneFrameLineCount()) {
    case 2: return 7;
    case 1: return 4;
    default: return 0;
    }
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QString sortIndicatorState(SortKey key, SortOrder order)
{
    return toRaw(key) + QLatin1Char('|') + toRaw(order);
}

constexpr int filterBarHeight = 28;

}  // namespace

PaneViewController::PaneViewController(PaneManager& pane, const PaneViewServices& services, QWidget* parent)
    : QWidget(parent)
    , m_pane(pane)
    , m_services(services)
    , m_sizes(std::make_unique<FolderSizeColumn>(pane, *services.folderSizes, *services.defaults))
    , m_rightSelection(std::make_unique<RightButtonSelection>(pane))
    , m_cellText(*services.clock)
    , m_lastFlatViewMode(pane.flatViewMode())
{
    setAutoFillBackground(true);
    buildTable();
    buildChrome();
    m_border = new PaneBorderView(this);
    m_columns->setupTableColumns();
    observe();
    applyTheme(*m_services.themes->currentTheme());
    setViewMode(m_pane.viewMode());
    // The rows the model already holds; later changes arrive through the updater.
    reloadTableView();
}

PaneViewController::~PaneViewController() = default;

void PaneViewController::buildTable()
{
    m_fileViews = new QStackedWidget(this);

    m_table = new FileTableView(*m_services.themes, m_fileViews);
    m_model = new FileTableModel([this](const FileItem& item, FileColumn column,
                                        bool isCursor) { return cellText(item, column, isCursor); },
                                 m_table);
    m_table->setHorizontalHeader(new ThemedTableHeaderView(*m_services.themes, m_table));
    m_table->setModel(m_model);
    m_selectionMirror = new ListSelectionMirror(m_pane, *m_table, this);
    connect(m_selectionMirror, &ListSelectionMirror::rowsSelected, this,
            &PaneViewController::applyAccessibilitySelection);
    m_table->setItemDelegate(
        new FileRowDelegate(m_pane, *m_sizes, *m_services.themes, *m_services.defaults, m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWordWrap(false);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setClickAnnouncer([this] { announceClick(); });
    m_table->setDragSource([this]() -> QMimeData* {
        const QList<FileItem> items = ClipboardCommands::itemsToCarry(m_pane);
        if (items.isEmpty() || !m_pane.provider())
            return nullptr;
        return new PaneDragData(
            ClipboardCommands::formatsFor(items, m_pane.provider(), false, ProviderInstances::shared()));
    });
    m_table->setMultiRowSelectionTest([this](int row) {
        return m_pane.selectedIndices().size() > 1 && m_pane.selectedIndices().contains(row);
    });
    connect(m_table, &FileTableView::rowClicked, this, &PaneViewController::tableViewClicked);
    connect(m_table, &FileTableView::plainRowClicked, this, &PaneViewController::handlePlainRowClick);
    connect(m_table, &FileTableView::rowDoubleClicked, this, &PaneViewController::tableViewDoubleClicked);
    m_table->setRightButtonSelection(m_rightSelection.get(), [this] {
        return m_services.defaults->boolValue(RightButtonSelection::settingKey).value_or(false);
    });
    connect(m_table, &FileTableView::rightButtonSelectionChanged, this,
            &PaneViewController::refreshCursorAndSelection);
    connect(m_table, &FileTableView::historyButtonPressed, this, [this](bool back) {
        if (back)
            m_pane.goBack();
        else
            m_pane.goForward();
    });
    m_table->viewport()->installEventFilter(this);
    m_dropTarget = new PaneDropTarget(m_pane, *m_table, this);
    m_fileViews->addWidget(m_table);
    m_modeViews = new PaneModeViews(m_pane, *m_fileViews, *m_table,
                                    {m_services.thumbnails, m_services.themes, m_services.defaults}, this);
    connect(m_modeViews, &PaneModeViews::clicked, this, &PaneViewController::announceClick);
    connect(m_modeViews, &PaneModeViews::openRequested, this, &PaneViewController::openItem);
    connect(m_modeViews, &PaneModeViews::openWithDefaultAppRequested, this,
            [this](const FileItem& item) { Q_EMIT openRequested(ItemOpening::openWithDefaultApp, item); });
    connect(m_modeViews, &PaneModeViews::quickFilterRequested, this, &PaneViewController::showQuickFilter);

    m_columns = new PaneListColumns(*m_table, *m_model, m_pane, *m_services.columns, *m_services.themes,
                                    *m_services.defaults, this);
}

void PaneViewController::observe()
{
    m_updater = new PaneViewUpdater(m_pane, this);
    connect(m_updater, &PaneViewUpdater::fullReloadDue, this, &PaneViewController::reloadTableView);
    connect(m_updater, &PaneViewUpdater::rowRefreshDue, this, &PaneViewController::refreshCursorAndSelection);

    NotificationCenter& center = *m_services.notifications;
    center.addObserver(this, FolderSizeCache::didUpdateNotification, nullptr,
                       [this](const Notification& notification) { folderSizeDidUpdate(notification); });
    center.addObserver(this, ColumnConfiguration::columnVisibilityChanged, nullptr,
                       [this](const Notification&) { rebuildColumns(); });
    center.addObserver(this, listAppearanceChanged, nullptr,
                       [this](const Notification&) { listAppearanceDidChange(); });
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
    if (mode != ViewMode::columnBrowser && m_pane.columnBrowserSelection())
        m_pane.setColumnBrowserSelection(std::nullopt);
    if (mode == ViewMode::list) {
        const ListViewSettings settings(*m_services.defaults);
        m_table->verticalHeader()->setDefaultSectionSize(
            int(ListFonts(*m_services.themes->currentTheme(), settings).rowHeight()));
        m_table->setAlternatingRowColors(false);
        rebuildColumns();
    }
    m_modeViews->show(mode, isOnLocalProvider());
    if (isVisible())
        shownFileView()->setFocus();
    layoutViews();
}

QWidget* PaneViewController::shownFileView() const
{
    return m_fileViews->currentWidget();
}

IconCollectionView* PaneViewController::iconView() const
{
    return m_modeViews->iconView();
}

RetroColumnView* PaneViewController::retroView() const
{
    return m_modeViews->retroView();
}

ColumnBrowserView* PaneViewController::columnBrowser() const
{
    return m_modeViews->columnBrowser();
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

void PaneViewController::updateActiveAppearance()
{
    m_model->setActivePane(m_isActive);
    m_header->setActive(m_isActive);
    const std::shared_ptr<const Theme> theme = m_services.themes->currentTheme();
    const ListViewSettings settings(*m_services.defaults);

    // Retro themes mark the inactive pane by its frame alone.
    const bool dimmed = !m_isActive && settings.emphasizesActivePane() && !theme->supportsRetroEffects();
    m_table->setContentOpacity(dimmed ? 0.72 : 1.0);

    if (theme->paneFrameLineCount() < 1) {
        m_border->setFrame(std::nullopt, theme->paneFrameLineCount());
        if (!m_isActive) {
            m_border->setBorder(0, m_border->borderColor());
            return;
        }
        QColor color;
        if (const std::optional<QString> code = settings.activePaneBorderColor())
            color = ColorCodes::colorFromHex(*code);
        else
            color = theme->supportsRetroEffects() ? theme->selectionColor()
                                                  : systemColor(SystemColor::controlAccent);
        m_border->setBorder(settings.activePaneBorderWidth(),
                            m_focusElsewhere ? withAlpha(color, 0.35) : color);
        return;
    }
    m_border->setBorder(0, m_border->borderColor());
    const QColor color = theme->borderColor();
    m_border->setFrame(!m_isActive || m_focusElsewhere ? withAlpha(color, 0.45) : color,
                       theme->paneFrameLineCount());
}

void PaneViewController::applyTheme(const Theme& theme)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme.backgroundColor());
    colors.setColor(QPalette::Base, theme.backgroundColor());
    setPalette(colors);

    const ListViewSettings settings(*m_services.defaults);
    const ListFonts fonts(theme, settings);
    m_table->verticalHeader()->setDefaultSectionSize(int(fonts.rowHeight()));
    if (m_columns->layout().needsRebuild(fonts.columnScale(*m_services.defaults)))
        m_columns->setupTableColumns();

    QHeaderView* header = m_table->horizontalHeader();
    if (theme.tableHeaderBackground())
        header->setFixedHeight(int(ThemeFonts::size(theme.headerFont()) + 10));
    else {
        header->setMinimumHeight(0);
        header->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    header->viewport()->update();

    m_header->applyTheme(theme);
    m_filterBar->applyTheme(theme);
    m_cursorInfoBar->applyTheme(theme);
    updateCursorInfoLine();
    updateActiveAppearance();
    layoutViews();
    updateHeader();
    updateStatusOverlay();

    m_modeViews->applyTheme(theme);

    const bool iconWanted = (theme.showsFileIcons() || theme.directoryMarker() || theme.fileMarker())
        && m_services.columns->isVisible(FileColumn::icon);
    const bool iconPresent = m_model->section(FileColumn::icon) >= 0;
    if (iconWanted != iconPresent)
        rebuildColumns();
    else
        m_table->viewport()->update();
}

void PaneViewController::listAppearanceDidChange()
{
    const ListViewSettings settings(*m_services.defaults);
    m_table->verticalHeader()->setDefaultSectionSize(
        int(ListFonts(*m_services.themes->currentTheme(), settings).rowHeight()));
    rebuildColumns();
}

void PaneViewController::restoreFocusToFileView()
{
    if (isVisible())
        shownFileView()->setFocus();
}

// The file views leave the event to their pane.
void PaneViewController::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_contextMenuHandler) {
        QWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_contextMenuHandler(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

void PaneViewController::announceClick()
{
    if (ListViewSettings(*m_services.defaults).clickToSwitchPane())
        m_services.notifications->post(FileTableView::paneDidReceiveClick, &m_pane);
}

// --- layout ---

void PaneViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViews();
    updateCursorInfoLine();
}

void PaneViewController::layoutViews()
{
    const Theme& theme = *m_services.themes->currentTheme();
    const int inset = frameInset(theme);
    const int innerWidth = std::max(0, width() - 2 * inset);
    const int headerHeight = PaneHeaderView::preferredHeight(theme);
    m_header->setGeometry(inset, 0, innerWidth, headerHeight);
    const int filterHeight = m_filterBar->isHidden() ? 0 : filterBarHeight;
    m_filterBar->setGeometry(inset, height() - inset - filterHeight, innerWidth, filterHeight);
    const int infoHeight = m_cursorInfoBar->isHidden() ? 0 : CursorInfoBar::preferredHeight;
    m_cursorInfoBar->setGeometry(inset, height() - inset - filterHeight - infoHeight, innerWidth, infoHeight);
    const QRect files(inset, headerHeight, innerWidth,
                      std::max(0, height() - inset - filterHeight - infoHeight - headerHeight));
    m_fileViews->setGeometry(files);
    m_statusOverlay->setGeometry(files);
    m_border->setGeometry(rect());
    m_border->raise();
}

bool PaneViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's width is the list's, once scroll bars came or went.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        m_columns->fitColumnsToWidth(m_columns->availableWidth(), false);
    return QWidget::eventFilter(watched, event);
}

// --- updates ---

void PaneViewController::reloadTableView()
{
    const double start = PerfStats::now();
    PerfInterval interval("Full reload");
    updateHeader();
    if (m_pane.viewMode() != m_viewMode)
        setViewMode(m_pane.viewMode());
    // A bar whose field has the focus stays: the user has just opened it, and
    // a refresh that lands meanwhile must not take it away.
    if (m_pane.filterText().isEmpty() && !m_filterBar->isHidden()
        && !m_filterBar->filterField()->hasFocus()) {
        m_filterBar->clear();
        m_filterBar->hide();
        layoutViews();
    }
    if (!m_filterBar->isHidden())
        m_filterBar->updateResultCount();
    updateStatusOverlay();
    m_sizes->recomputeSizeBarMax(false);
    if (m_pane.flatViewMode() != m_lastFlatViewMode) {
        m_lastFlatViewMode = m_pane.flatViewMode();
        // The Location column of a flat view belongs to this pane alone.
        if (m_columns->paneColumns().setShowsLocation(m_lastFlatViewMode != FlatViewMode::off))
            m_columns->setupTableColumns();
    }
    m_selectionMirror->withoutReporting(
        [this] { m_model->reload(m_pane.filteredItems(), m_pane.cursorIndex(), m_pane.selectedIndices()); });
    applyGroupSpans();
    updateSortIndicatorsIfChanged();
    scrollToCursor();
    m_modeViews->reload(m_viewMode, isOnLocalProvider());
    updateCursorInfoLine();
    m_selectionMirror->invalidate();
    mirrorSelectionForAccessibility();
    interval.end();
    PerfStats::recordReload(PerfStats::elapsedMs(start));
}

void PaneViewController::refreshCursorAndSelection()
{
    const int rows = int(m_pane.filteredItems().size());
    if (m_model->rowCount() != rows) {
        reloadTableView();
        return;
    }
    const double start = PerfStats::now();
    PerfInterval interval("Row refresh");
    m_model->refreshRows(m_pane.cursorIndex(), m_pane.selectedIndices());
    scrollToCursor();
    m_modeViews->refreshCursorAndSelection();
    updateCursorInfoLine();
    mirrorSelectionForAccessibility();
    interval.end();
    PerfStats::recordRowRefresh(PerfStats::elapsedMs(start));
}

void PaneViewController::rebuildColumns()
{
    m_columns->setupTableColumns();
    applyGroupSpans();
}

void PaneViewController::applyGroupSpans()
{
    m_table->clearSpans();
    if (m_pane.groupHeaderCount() == 0 || m_model->columnCount() < 2)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row).isGroupHeader())
            m_table->setSpan(row, 0, 1, m_model->columnCount());
    }
}

void PaneViewController::updateSortIndicatorsIfChanged()
{
    const QString state = sortIndicatorState(m_pane.sortKey(), m_pane.sortOrder());
    if (state == m_lastSortIndicatorState)
        return;
    m_lastSortIndicatorState = state;
    m_columns->updateSortIndicators();
}

QString PaneViewController::cellText(const FileItem& item, FileColumn column, bool isCursor)
{
    if (column == FileColumn::size && !item.isParentDirectoryEntry())
        return m_sizes->sizeText(item, isCursor);
    return m_cellText.text(item, column,
                           ListCellText::RowContext{isOnLocalProvider(), m_pane.gitStatus(item)});
}

bool PaneViewController::isOnLocalProvider() const
{
    const TessalProvider* provider = m_pane.provider().get();
    return provider && typeid(*provider) == typeid(LocalProvider);
}

// --- folder sizes ---

void PaneViewController::calculateFolderSizes()
{
    switch (m_sizes->calculateFolderSizes()) {
    case FolderSizeColumn::Measurement::local: m_model->refreshAll(); break;
    case FolderSizeColumn::Measurement::remote:
        m_model->refreshAll();
        Q_EMIT temporaryMessageRequested(FolderSizeColumn::serverMeasurementMessage, std::chrono::seconds(5));
        break;
    case FolderSizeColumn::Measurement::nothingOnServer: QApplication::beep(); break;
    }
}

void PaneViewController::folderSizeDidUpdate(const Notification& notification)
{
    const FolderSizeColumn::Redraw redraw = m_sizes->folderSizeDidUpdate(notification);
    switch (redraw.scope) {
    case FolderSizeColumn::Redraw::Scope::wholeList: m_model->refreshAll(); break;
    case FolderSizeColumn::Redraw::Scope::oneRow: m_model->refreshCell(redraw.row, FileColumn::size); break;
    case FolderSizeColumn::Redraw::Scope::nothing: break;
    }
}

// --- mouse ---

void PaneViewController::tableViewClicked(int row, Qt::KeyboardModifiers modifiers, quint64 time)
{
    m_lastFirstClick = row >= 0 ? std::optional<FirstClick>(FirstClick{row, time}) : std::nullopt;
    if (row < 0 || isGroupHeaderRow(row))
        return;
    if (modifiers & Qt::ShiftModifier)
        m_pane.selectRange(m_pane.cursorIndex(), row);
    else if (modifiers & Qt::ControlModifier)
        m_pane.toggleSelection(row);
    else
        selectOnly(row);
    m_pane.setCursorIndex(row);
    refreshCursorAndSelection();
}

void PaneViewController::handlePlainRowClick(int row, quint64 time)
{
    m_lastFirstClick = FirstClick{row, time};
    selectAsClicked(row);
}

void PaneViewController::selectAsClicked(int row)
{
    if (isGroupHeaderRow(row))
        return;
    selectOnly(row);
    m_pane.setCursorIndex(row);
    refreshCursorAndSelection();
}

void PaneViewController::tableViewDoubleClicked(int row, quint64 time)
{
    const QList<FileItem>& rows = m_pane.filteredItems();
    if (row < 0 || row >= rows.size() || isGroupHeaderRow(row))
        return;
    // A list that scrolled or reloaded between the clicks opens nothing.
    if (!m_lastFirstClick || m_lastFirstClick->row != row)
        return;
    if (time - m_lastFirstClick->time > quint64(QApplication::doubleClickInterval() + 300))
        return;
    openItem(rows.at(row));
}

void PaneViewController::openItem(const FileItem& item)
{
    const bool archivesAsFolders
        = m_services.defaults->boolValue(CursorCommands::openArchivesAsFoldersKey).value_or(true);
    switch (EnterItemRule::step(item, archivesAsFolders)) {
    case EnterStep::goUp:
    case EnterStep::openFolder: m_pane.navigate(item.path()); break;
    case EnterStep::openArchive: Q_EMIT openRequested(ItemOpening::openArchive, item); break;
    case EnterStep::extractArchive: Q_EMIT openRequested(ItemOpening::extractArchive, item); break;
    case EnterStep::openWithDefaultApp: Q_EMIT openRequested(ItemOpening::openWithDefaultApp, item); break;
    }
}

bool PaneViewController::isGroupHeaderRow(int row) const
{
    const QList<FileItem>& rows = m_pane.filteredItems();
    return row >= 0 && row < rows.size() && rows.at(row).isGroupHeader();
}

void PaneViewController::selectOnly(int row)
{
    const QList<FileItem>& rows = m_pane.filteredItems();
    if (row >= 0 && row < rows.size() && !rows.at(row).isParentDirectoryEntry())
        m_pane.setSelectedIndices({row});
    else
        m_pane.setSelectedIndices({});
}

// --- accessibility ---

// Only the list has rows that clients read; the other modes mirror nothing.
void PaneViewController::mirrorSelectionForAccessibility()
{
    if (shownFileView() == m_table)
        m_selectionMirror->mirror();
}

void PaneViewController::applyAccessibilitySelection(const QList<int>& rows)
{
    const QList<FileItem>& items = m_pane.filteredItems();
    m_services.notifications->post(FileTableView::paneDidReceiveClick, &m_pane);
    if (!m_table->hasFocus())
        m_table->setFocus(Qt::OtherFocusReason);
    if (rows.size() == 1) {
        selectAsClicked(rows.first());
        return;
    }
    QSet<int> selection;
    for (const int row : rows) {
        if (!items.at(row).isParentDirectoryEntry())
            selection.insert(row);
    }
    m_pane.setSelectedIndices(std::move(selection));
    m_pane.setCursorIndex(rows.first());
    refreshCursorAndSelection();
}

// --- drops ---

void PaneViewController::setPaneDrop(PaneDrop* drop)
{
    m_dropTarget->setPaneDrop(drop);
}

// --- scrolling ---

void PaneViewController::scrollToCursor()
{
    const int cursor = m_pane.cursorIndex();
    if (cursor >= 0 && cursor < m_model->rowCount())
        scrollRowToVisible(cursor);
}

void PaneViewController::scrollRowToVisible(int row)
{
    const int top = m_table->rowViewportPosition(row);
    const int bottom = top + m_table->rowHeight(row);
    const int visible = m_table->viewport()->height();
    QScrollBar* bar = m_table->verticalScrollBar();
    if (top < 0)
        bar->setValue(bar->value() + top);
    else if (bottom > visible)
        bar->setValue(bar->value() + std::min(top, bottom - visible));
}

PaneViewController::RowRange PaneViewController::visibleRowRange() const
{
    const int first = m_table->rowAt(0);
    if (first < 0)
        return {};
    int last = m_table->rowAt(m_table->viewport()->height() - 1);
    if (last < 0)
        last = m_model->rowCount() - 1;
    return {first, last};
}

// The cursor row in list coordinates, which grow downwards from the first row.
QRect PaneViewController::cursorRowRect() const
{
    const int cursor = std::clamp(m_pane.cursorIndex(), 0, std::max(m_model->rowCount() - 1, 0));
    if (m_model->rowCount() == 0)
        return {};
    const int top = m_table->rowViewportPosition(cursor) + m_table->verticalScrollBar()->value();
    return QRect(0, top, m_table->viewport()->width(), m_table->rowHeight(cursor));
}

void PaneViewController::scrollListTo(int y)
{
    m_table->verticalScrollBar()->setValue(std::max(y, 0));
}

void PaneViewController::scrollCursorToCenter()
{
    const QRect row = cursorRowRect();
    scrollListTo(int(row.center().y() + 0.5 - 0.5 * m_table->viewport()->height()));
}

void PaneViewController::scrollCursorToTop()
{
    scrollListTo(cursorRowRect().top());
}

void PaneViewController::scrollCursorToBottom()
{
    const QRect row = cursorRowRect();
    scrollListTo(row.top() + row.height() - m_table->viewport()->height());
}

void PaneViewController::scrollByLines(int count)
{
    scrollListTo(count * m_table->verticalHeader()->defaultSectionSize()
                 + m_table->verticalScrollBar()->value());
}

// --- chrome ---

void PaneViewController::buildChrome()
{
    m_header = new PaneHeaderView(*m_services.themes, *m_services.defaults, this);
    m_header->setDelegate(this);

    m_filterBar = new QuickFilterBar(this);
    m_filterBar->setPaneManager(&m_pane);
    m_filterBar->hide();
    connect(m_filterBar, &QuickFilterBar::leaveRequested, this, &PaneViewController::leaveQuickFilter);
    connect(m_filterBar, &QuickFilterBar::cursorMoved, this, &PaneViewController::scrollToCursor);

    m_cursorInfoBar = new CursorInfoBar(this);

    m_statusOverlay = new PaneStatusOverlay(this);
    m_statusOverlay->hide();
    m_statusOverlay->onPrimary = [this] { statusOverlayPrimaryAction(); };
    m_statusOverlay->onSecondary = [this] { m_pane.goBack(); };
}

void PaneViewController::updateHeader()
{
    std::optional<QString> remoteLabel;
    std::optional<QString> remoteProtocol;
    if (const TessalProvider* provider = m_pane.provider().get(); provider && !isOnLocalProvider()) {
        // "SFTP: host" names the protocol and the connection.
        const QString name = provider->displayName();
        const qsizetype colon = name.indexOf(QStringLiteral(": "));
        remoteProtocol = colon >= 0 ? name.left(colon) : name;
        remoteLabel = colon >= 0 ? name.mid(colon + 2) : name;
    }
    std::optional<QString> branch;
    if (const OptionalGitSnapshot& snapshot = m_pane.gitSnapshot())
        branch = snapshot->branch;
    m_header->update(m_pane.virtualPath().value_or(m_pane.currentPath()), m_pane.tabs(),
                     m_pane.activeTabIndex(), branch, remoteLabel, remoteProtocol);
}

void PaneViewController::headerViewDidSelectTab(PaneHeaderView&, int index)
{
    m_pane.switchTab(index);
}

void PaneViewController::headerViewDidRequestNewTab(PaneHeaderView&)
{
    m_pane.addTab();
}

void PaneViewController::headerViewDidCloseTab(PaneHeaderView&, int index)
{
    m_pane.closeTab(index);
}

void PaneViewController::headerViewDidMoveTab(PaneHeaderView&, int from, int to)
{
    m_pane.moveTab(from, to);
}

void PaneViewController::headerViewDidRequestNavigateUp(PaneHeaderView&)
{
    m_pane.goUp();
}

void PaneViewController::headerViewDidClickPath(PaneHeaderView&)
{
    showGoToPathDialog();
}

void PaneViewController::headerViewDidSelectBreadcrumb(PaneHeaderView&, const QString& path)
{
    navigateToBreadcrumb(path);
}

QCoro::Task<> PaneViewController::navigateToBreadcrumb(QString path)
{
    QPointer<PaneViewController> self(this);
    auto navigation = m_pane.navigate(std::move(path));
    co_await navigation;
    // The keyboard goes back to the list, not to the header.
    if (self)
        restoreFocusToFileView();
}

void PaneViewController::updateCursorInfoLine()
{
    m_cursorInfoBar->showItem(m_pane.cursorItem());
}

QWidget* PaneViewController::cursorInfoBar() const
{
    return m_cursorInfoBar;
}

QString PaneViewController::cursorInfoText() const
{
    return m_cursorInfoBar->text();
}

void PaneViewController::showQuickFilter()
{
    m_filterBar->show();
    layoutViews();
    m_filterBar->focus();
}

void PaneViewController::hideQuickFilter()
{
    m_filterBar->clear();
    leaveQuickFilter(true);
}

void PaneViewController::leaveQuickFilter(bool reload)
{
    m_filterBar->hide();
    layoutViews();
    restoreFocusToFileView();
    if (reload)
        reloadTableView();
}

void PaneViewController::showGoToPathDialog()
{
    if (!isVisible() || m_goToPath)
        return;
    m_goToPath = new GoToPathDialog(m_pane.currentPath(), m_pane.provider(), window());
    m_goToPath->setAttribute(Qt::WA_DeleteOnClose);
    m_goToPath->setWindowModality(Qt::WindowModal);
    connect(m_goToPath, &QDialog::finished, this, &PaneViewController::goToPathDialogFinished);
    m_goToPath->open();
}

GoToPathDialog* PaneViewController::goToPathDialog() const
{
    return m_goToPath;
}

void PaneViewController::goToPathDialogFinished(int result)
{
    if (result != QDialog::Accepted || !m_goToPath)
        return;
    if (m_serverAddressHandler && m_serverAddressHandler(m_goToPath->pathField()->text()))
        return;
    // goTo also leaves an archive or a plug-in's file system for an absolute path.
    if (const std::optional<QString> destination = m_goToPath->destination())
        m_pane.goTo(*destination);
}

// --- status overlay ---

void PaneViewController::updateStatusOverlay()
{
    const std::optional<StatusOverlayState> state = StatusOverlayState::of(m_pane);
    if (!state) {
        m_statusOverlay->hide();
        return;
    }
    m_statusOverlay->show(*state, *m_services.themes->currentTheme());
}

void PaneViewController::statusOverlayPrimaryAction()
{
    StatusOverlayAction::run(m_pane, *m_statusOverlay, window());
}
