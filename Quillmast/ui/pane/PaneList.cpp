/*
 * Sets up one pane's table in the constructor and afterwards copies the pane's state into it on
 * request. A reload passes rows, cursor and selection from the pane to the table model, while
 * refreshRows passes the last two alone. Column work goes to PaneListColumns, and group header
 * spans are laid after it because they depend on the column count. Folder sizes arrive by
 * notification, and the size column decides how much is redrawn. The remembered flat view mode and
 * sort state let a reload skip column and arrow work when neither has changed.
 */
#include "Quillmast/ui/pane/PaneList.h"

#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/FileRowDelegate.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/ListFonts.h"
#include "Quillmast/ui/pane/ListSelectionMirror.h"
#include "Quillmast/ui/pane/PaneDragSource.h"
#include "Quillmast/ui/pane/PaneDropTarget.h"
#include "Quillmast/ui/pane/PaneListColumns.h"
#include "Quillmast/ui/pane/ThemedTableHeaderView.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QHeaderView>

namespace {

// Key and order are joined into one string, so a single comparison notices a change in either.
QString sortIndicatorState(SortKey key, SortOrder order)
{
    return toRaw(key) + QLatin1Char('|') + toRaw(order);
}

}  // namespace

// The view must be initialised before the model, which takes it as parent; the member order in the
// class ensures that.
PaneList::PaneList(PaneManager& pane, FolderSizeColumn& sizes, FileTableModel::CellText cellText,
                   const PaneViewServices& services, QWidget& viewParent, QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_sizes(sizes)
    , m_services(services)
    , m_view(new FileTableView(*services.themes, &viewParent))
    , m_model(new FileTableModel(std::move(cellText), m_view))
    , m_lastFlatViewMode(pane.flatViewMode())
{
    // The themed header has to be in place before PaneListColumns is made, since that connects to
    // whichever header the table has then. A header set later would replace it and its resizes,
    // moves and clicks would go unheard.
    m_view->setHorizontalHeader(new ThemedTableHeaderView(*services.themes, m_view));
    m_view->setModel(m_model);
    m_selectionMirror = new ListSelectionMirror(m_pane.rows(), *m_view, this);
    m_view->setItemDelegate(
        new FileRowDelegate(m_pane.rows(), sizes, *services.themes, *services.app.defaults, m_view));
    configureView();
    m_dragSource = std::make_unique<PaneDragSource>(m_pane.rows(), m_pane.location(), *m_view);
    m_dropTarget = new PaneDropTarget(m_pane, *m_view, this);
    m_columns = new PaneListColumns(*m_view, *m_model, m_pane, *services.columns, *services.themes,
                                    *services.app.defaults, this);
    services.app.notifications->addObserver(
        this, FolderSizeCache::didUpdateNotification, nullptr,
        [this](const Notification& notification) { folderSizeDidUpdate(notification); });
}

// Defined here because deleting the drag source needs its full type, which the header only
// declares.
PaneList::~PaneList() = default;

void PaneList::configureView()
{
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setShowGrid(false);
    m_view->setAlternatingRowColors(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setWordWrap(false);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's own minimum section size could otherwise keep rows taller than a small list font
    // asks for.
    m_view->verticalHeader()->setMinimumSectionSize(1);
    m_view->horizontalHeader()->setHighlightSections(false);
}

void PaneList::setPaneDrop(PaneDrop* drop)
{
    m_dropTarget->setPaneDrop(drop);
}

// Redraws at once unless the result is nothingOnServer, in which case the rows stay as drawn.
FolderSizeColumn::Measurement PaneList::calculateFolderSizes()
{
    const FolderSizeColumn::Measurement measurement = m_sizes.calculateFolderSizes();
    if (measurement != FolderSizeColumn::Measurement::nothingOnServer)
        m_model->refreshAll();
    return measurement;
}

void PaneList::folderSizeDidUpdate(const Notification& notification)
{
    // The size column takes in the notification first and then names the scope, so a single
    // changed folder costs one size cell instead of the whole list.
    const FolderSizeColumn::Redraw redraw = m_sizes.folderSizeDidUpdate(notification);
    switch (redraw.scope) {
    case FolderSizeColumn::Redraw::Scope::wholeList: m_model->refreshAll(); break;
    case FolderSizeColumn::Redraw::Scope::oneRow: m_model->refreshCell(redraw.row, FileColumn::size); break;
    case FolderSizeColumn::Redraw::Scope::nothing: break;
    }
}

void PaneList::reload()
{
    // The scale comes before the rows, so that the repaint after the model's reload already uses
    // it.
    m_sizes.recomputeSizeBarMax(false);
    // The mode is compared with the one at the last reload, or at construction for the first.
    // Going from off to a flat mode asks for the Location column; going from one flat mode to
    // another asks for it again, and the columns are rebuilt only if setShowsLocation returns
    // true.
    if (m_pane.flatViewMode() != m_lastFlatViewMode) {
        m_lastFlatViewMode = m_pane.flatViewMode();
        // The Location column of a flat view belongs to this pane alone.
        if (m_columns->paneColumns().setShowsLocation(m_lastFlatViewMode != FlatViewMode::off))
            m_columns->setupTableColumns();
    }
    m_selectionMirror->withoutReporting(
        [this] { m_model->reload(m_pane.filteredItems(), m_pane.cursorIndex(), m_pane.selectedIndices()); });
    // Spans are kept by row number, so they are laid again once the new rows are in.
    applyGroupSpans();
    updateSortIndicatorsIfChanged();
}

void PaneList::refreshRows()
{
    m_model->refreshRows(m_pane.cursorIndex(), m_pane.selectedIndices());
}

void PaneList::rebuildColumns()
{
    m_columns->setupTableColumns();
    // A span is as wide as the column count at the time it was set, so a new column set needs new
    // spans.
    applyGroupSpans();
}

void PaneList::applyListAppearance()
{
    setRowHeight(*m_services.themes->currentTheme());
    rebuildColumns();
}

// The fractional height of the list font is cut to whole pixels: 22.7 gives rows of 22.
void PaneList::setRowHeight(const Theme& theme)
{
    const ListViewSettings settings(*m_services.app.defaults);
    m_view->verticalHeader()->setDefaultSectionSize(int(ListFonts(theme, settings).rowHeight()));
}

void PaneList::applyTheme(const Theme& theme)
{
    setRowHeight(theme);
    const ListViewSettings settings(*m_services.app.defaults);
    // The scale is compared with the one the columns were last built for, so a theme that leaves
    // it alone keeps the present sections.
    if (m_columns->layout().needsRebuild(ListFonts(theme, settings).columnScale(*m_services.app.defaults)))
        m_columns->setupTableColumns();

    QHeaderView* header = m_view->horizontalHeader();
    // A theme with its own header background gets a header 10 taller than its font size: a size of
    // 11 gives 21.
    if (theme.tableHeaderBackground())
        header->setFixedHeight(int(ThemeFonts::size(theme.headerFont()) + 10));
    else {
        // A fixed height sets both limits, so both are released here; otherwise the header would
        // keep the height of an earlier theme.
        header->setMinimumHeight(0);
        header->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    header->viewport()->update();
}

void PaneList::applyThemeIconColumn(const Theme& theme)
{
    // Either marker is enough to want the column even when the theme shows no icons, but the
    // configuration must show it too. This is compared with what the model holds now, where a
    // negative section means the column is absent.
    const bool iconWanted = (theme.showsFileIcons() || theme.directoryMarker() || theme.fileMarker())
        && m_services.columns->isVisible(FileColumn::icon);
    const bool iconPresent = m_model->section(FileColumn::icon) >= 0;
    if (iconWanted != iconPresent)
        rebuildColumns();
    else
        m_view->viewport()->update();
}

// Old spans are cleared even when no new ones follow, or ordinary rows would inherit the span of a
// former group header. With fewer than two columns there is nothing to join.
void PaneList::applyGroupSpans()
{
    m_view->clearSpans();
    if (m_pane.groupHeaderCount() == 0 || m_model->columnCount() < 2)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row).isGroupHeader())
            m_view->setSpan(row, 0, 1, m_model->columnCount());
    }
}

void PaneList::updateSortIndicatorsIfChanged()
{
    // The remembered state starts empty, so the first call always sets the arrow.
    const QString state = sortIndicatorState(m_pane.sortKey(), m_pane.sortOrder());
    if (state == m_lastSortIndicatorState)
        return;
    m_lastSortIndicatorState = state;
    m_columns->updateSortIndicators();
}
