/*
 * Turns the column configuration into header sections and writes the user's changes to those
 * sections back. A build hands the column set to the model, orders and sizes the sections, then
 * runs a fitting, which asks ColumnLayout what to hide and lets the name column absorb the rest.
 * The header sends the same signals for the user's drags and for changes made here, so the resize
 * and move handlers ignore them while the rebuilding flag is set. setupTableColumns comes first:
 * it fills the model and records the scale that the width calculations use.
 */
#include "Quillmast/ui/pane/PaneListColumns.h"

#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/ListFonts.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMenu>

#include <cmath>

namespace {

constexpr double kSpacing = ColumnLayout::intercellSpacing;
// The icon and Git columns never grow past this, whatever the scale.
constexpr double kMarkerColumnWidth = 20;

// The gap is added before rounding, so the whole section is rounded once, to the nearest pixel.
int sectionSize(double width)
{
    return int(std::lround(width + kSpacing));
}

// Marks the class's own changes to the table, so the write-back handlers
// ignore the signals they cause.
class Rebuilding
{
public:
    explicit Rebuilding(bool& flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }
    // The former value is restored instead of false, because guards nest: a fitting within
    // setupTableColumns opens a second one, and its end must not let the rest of the build be
    // taken for the user's doing.
    ~Rebuilding() { m_flag = m_was; }

private:
    bool& m_flag;
    const bool m_was;
};

}  // namespace

PaneListColumns::PaneListColumns(FileTableView& table, FileTableModel& model, PaneManager& pane,
                                 ColumnConfiguration& columns, const ThemeManager& themes,
                                 const UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_table(table)
    , m_model(model)
    , m_pane(pane)
    , m_paneColumns(columns)
    , m_themes(themes)
    , m_defaults(defaults)
{
    QHeaderView* header = m_table.horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    // The header's own limit is lowered to one pixel, leaving the real minimum of each column to
    // onSectionResized.
    header->setMinimumSectionSize(1);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionResized, this, &PaneListColumns::onSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &PaneListColumns::onSectionMoved);
    connect(header, &QHeaderView::sectionClicked, this, &PaneListColumns::onSectionClicked);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        // The menu is built for each request, so its check marks show the present visibility, and
        // it deletes itself on closing.
        QMenu* menu = buildHeaderContextMenu(header);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(header->mapToGlobal(at));
    });
    m_viewport = m_table.viewport();
    m_viewport->installEventFilter(this);
}

bool PaneListColumns::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's width is the list's, once scroll bars came or went.
    if (event->type() == QEvent::Resize && watched == m_viewport)
        fitColumnsToWidth(availableWidth(), false);
    // The viewport still has to handle the event itself, so it is never swallowed.
    return false;
}

// Keeps the order of the visible columns and leaves out the icon column when the theme has neither
// icons nor markers to put in it.
QList<FileColumn> PaneListColumns::builtColumns() const
{
    // Retro themes show text markers in the icon column instead of icons.
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    const bool iconColumn = theme->showsFileIcons() || theme->directoryMarker() || theme->fileMarker();
    QList<FileColumn> columns;
    for (const ColumnConfig& config : m_paneColumns.visibleColumns()) {
        if (config.column != FileColumn::icon || iconColumn)
            columns.append(config.column);
    }
    return columns;
}

void PaneListColumns::setupTableColumns()
{
    const ListViewSettings settings(m_defaults);
    const double columnScale = ListFonts(*m_themes.currentTheme(), settings).columnScale(m_defaults);
    // The scale is recorded before any sizing, since the fitting at the end reads it back through
    // scale().
    m_layout.columnsBuilt(columnScale);
    // Held to the end of the method, so none of the moves and resizes below is stored as a user's
    // choice.
    Rebuilding rebuilding(m_isRebuildingColumns);
    m_model.setColumns(builtColumns());

    QHeaderView* header = m_table.horizontalHeader();
    // Going from left to right, each move leaves the sections already placed where they are. Shown
    // as 2, 0, 1, the sections become 0, 2, 1 after the first step and 0, 1, 2 after the second.
    for (int section = 0; section < m_model.columnCount(); ++section) {
        // Columns start in configuration order, whatever an earlier set was moved to.
        if (header->visualIndex(section) != section)
            header->moveSection(header->visualIndex(section), section);
        // A section may still be hidden from an earlier fitting; all start shown, and the fitting
        // below hides again what does not fit.
        header->showSection(section);
        const FileColumn column = m_model.column(section);
        // A configured width below the minimum is raised: 50 with a minimum of 60 at scale 1.5
        // gives 90.
        double width = std::max(m_paneColumns.configuration().width(column) * columnScale,
                                minWidth(column) * columnScale);
        if (!isResizable(column))
            width = std::min(width, kMarkerColumnWidth);
        header->setSectionResizeMode(section,
                                     isResizable(column) ? QHeaderView::Interactive : QHeaderView::Fixed);
        header->resizeSection(section, sectionSize(width));
    }
    updateSortIndicators();
    // Forced, because the column set or scale may have changed while the list's width stayed the
    // same.
    fitColumnsToWidth(availableWidth(), true);
}

double PaneListColumns::availableWidth() const
{
    return m_table.viewport()->width();
}

// Includes the gap, so the result can be compared directly with the header's section sizes. A
// fixed column with a minimum of 18 at scale 1.5 would need 27 and is held to 20 before the gap is
// added.
double PaneListColumns::minimumSectionSize(FileColumn column) const
{
    const double scaled = minWidth(column) * scale();
    return sectionSize(isResizable(column) ? scaled : std::min(scaled, kMarkerColumnWidth));
}

// The sample text is measured in the list font, so the room kept for names follows the font itself
// as well as the column scale.
double PaneListColumns::requiredNameWidth() const
{
    const ListViewSettings settings(m_defaults);
    const QFontMetricsF metrics(ListFonts(*m_themes.currentTheme(), settings).measuringFont());
    return ColumnLayout::requiredNameWidth(minWidth(FileColumn::name) * scale(),
                                           metrics.horizontalAdvance(ColumnLayout::nameSampleText));
}

void PaneListColumns::fitColumnsToWidth(double width, bool force)
{
    QHeaderView* header = m_table.horizontalHeader();
    QList<ColumnLayout::ShownColumn> shown;
    // Widths are collected without the gap. Inside the loop, width means the column's own and
    // hides the parameter; the call to fit below gets the list's width again.
    for (int section = 0; section < m_model.columnCount(); ++section) {
        const FileColumn column = m_model.column(section);
        // A section hidden by an earlier fitting has no size of its own.
        const double width = header->isSectionHidden(section)
            ? m_paneColumns.configuration().width(column) * scale()
            : header->sectionSize(section) - kSpacing;
        shown.append({column, width});
    }
    // No value means the hidden set stays as it is. The name column is still adjusted afterwards,
    // so a change of width too small for a new fitting is taken up too.
    const std::optional<QSet<FileColumn>> hidden = m_layout.fit(shown, width, force, requiredNameWidth());
    if (hidden) {
        Rebuilding rebuilding(m_isRebuildingColumns);
        for (int section = 0; section < m_model.columnCount(); ++section) {
            const FileColumn column = m_model.column(section);
            // The name column is never hidden, and sections already in the wanted state are left
            // alone.
            if (column != FileColumn::name && header->isSectionHidden(section) != hidden->contains(column))
                header->setSectionHidden(section, hidden->contains(column));
        }
    }
    absorbFreeWidth();
}

// The name column takes up whatever room the other columns leave.
void PaneListColumns::absorbFreeWidth()
{
    const int name = m_model.section(FileColumn::name);
    // Without a name column in the model, as before the first build, there is nothing to stretch.
    if (name < 0)
        return;
    QHeaderView* header = m_table.horizontalHeader();
    int others = 0;
    for (int section = 0; section < m_model.columnCount(); ++section) {
        if (section != name && !header->isSectionHidden(section))
            others += header->sectionSize(section);
    }
    // With 500 available and 180 taken by the others, the name column gets 320. With only 200
    // available and a minimum of 120 it gets 120 instead of 20, and the list becomes wider than
    // its viewport.
    const int target = std::max(int(minimumSectionSize(FileColumn::name)), int(availableWidth()) - others);
    if (header->sectionSize(name) != target) {
        // The width given here depends on the window, so the guard keeps it from replacing the
        // configured width of the name column.
        Rebuilding rebuilding(m_isRebuildingColumns);
        header->resizeSection(name, target);
    }
}

// The arrow is taken from the pane's sort, not from the header. When the sort has no column, or
// its column is not in the model, the arrow is removed.
void PaneListColumns::updateSortIndicators()
{
    QHeaderView* header = m_table.horizontalHeader();
    const std::optional<FileColumn> column = ColumnLayout::sortIndicatorColumn(m_pane.sortKey());
    const int section = column ? m_model.section(*column) : -1;
    if (section < 0) {
        header->setSortIndicatorShown(false);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(
        section, m_pane.sortOrder() == SortOrder::descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Stores a dragged width with gap and scale taken out, so it stays valid when the list font
// changes. With a gap of 3 and a scale of 1.5, a section of 153 would be stored as 100.
void PaneListColumns::onSectionResized(int section, int, int newSize)
{
    if (m_isRebuildingColumns || section < 0 || section >= m_model.columnCount())
        return;
    const FileColumn column = m_model.column(section);
    const int minimum = int(minimumSectionSize(column));
    // A drag below the minimum is pushed back at once. The guard keeps the correcting resize from
    // entering this handler again, and the minimum is then stored as if dragged to.
    if (newSize < minimum) {
        Rebuilding rebuilding(m_isRebuildingColumns);
        m_table.horizontalHeader()->resizeSection(section, minimum);
        newSize = minimum;
    }
    // Every step of a drag is kept, so the width survives whatever ends the drag.
    m_paneColumns.configuration().setWidth((newSize - kSpacing) / scale(), column);
    // The name column gives or takes the room when another is dragged. A drag of the name column
    // itself is left as it is until the next fitting or the resize of another column.
    if (column != FileColumn::name)
        absorbFreeWidth();
}

void PaneListColumns::onSectionMoved()
{
    if (m_isRebuildingColumns)
        return;
    const QHeaderView* header = m_table.horizontalHeader();
    // The visual positions include sections hidden by a fitting, so those columns keep their place
    // in the stored order.
    QList<FileColumn> order;
    for (int visual = 0; visual < header->count(); ++visual)
        order.append(m_model.column(header->logicalIndex(visual)));
    m_paneColumns.configuration().applyVisibleOrder(order);
}

void PaneListColumns::onSectionClicked(int section)
{
    if (section >= 0 && section < m_model.columnCount()) {
        // A column without a sort key leaves the pane's sort unchanged.
        if (const std::optional<SortKey> key = sortKey(m_model.column(section)))
            m_pane.toggleSort(*key);
    }
    // Also puts back an arrow the header moved by itself.
    updateSortIndicators();
}

// The menu belongs to parent, which deletes it if it has not been deleted earlier.
QMenu* PaneListColumns::buildHeaderContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Columns"), parent);
    for (const FileColumn column : allFileColumns()) {
        QAction* action = menu->addAction(menuTitle(column));
        action->setCheckable(true);
        action->setChecked(m_paneColumns.isVisible(column));
        // The name column cannot be switched off here; without it no column would take up the free
        // width.
        action->setEnabled(column != FileColumn::name);
        // The raw value lets an entry be matched to its column without going by its title.
        action->setData(toRaw(column));
        connect(action, &QAction::triggered, this,
                [this, column] { m_paneColumns.toggleVisibility(column); });
    }
    menu->addSeparator();
    QAction* reset = menu->addAction(tr("Reset to Defaults"));
    connect(reset, &QAction::triggered, this, [this] { m_paneColumns.configuration().resetToDefaults(); });
    return menu;
}
