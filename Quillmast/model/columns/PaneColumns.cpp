/*
 * Lays one flag of this pane, m_showsLocation, over the shared column configuration.
 * addsLocation() tells whether the flag alone makes Location appear, and the other queries build
 * on it.
 */
#include "Quillmast/model/columns/PaneColumns.h"

#include "Quillmast/model/columns/ColumnConfiguration.h"

PaneColumns::PaneColumns(ColumnConfiguration& configuration)
    : m_configuration(configuration)
{
}

bool PaneColumns::setShowsLocation(bool showsLocation)
{
    const bool shownBefore = isVisible(FileColumn::relativePath);
    m_showsLocation = showsLocation;
    // Compares what is shown, not the flag: if the configuration already shows Location, switching
    // the flag returns false.
    return isVisible(FileColumn::relativePath) != shownBefore;
}

QList<ColumnConfig> PaneColumns::visibleColumns() const
{
    if (!addsLocation())
        return m_configuration.visibleColumns();
    QList<ColumnConfig> visible;
    bool locationAdded = false;
    // Iterates over copies, so forcing isVisible leaves the shared entries alone. Only the first
    // Location entry is forced; a duplicate keeps its own setting.
    for (ColumnConfig config : m_configuration.columns()) {
        if (config.column == FileColumn::relativePath && !locationAdded) {
            config.isVisible = true;
            locationAdded = true;
        }
        if (config.isVisible)
            visible.append(config);
    }
    return visible;
}

bool PaneColumns::isVisible(FileColumn column) const
{
    return m_configuration.isVisible(column) || (column == FileColumn::relativePath && addsLocation());
}

void PaneColumns::toggleVisibility(FileColumn column)
{
    // A toggle always flips what this pane shows: a Location column this pane
    // shows by itself goes from this pane only, one shown by the shared
    // configuration from both.
    if (column == FileColumn::relativePath && m_showsLocation) {
        // Cleared before either announcement, so panes that rebuild on it read the new state.
        m_showsLocation = false;
        if (!m_configuration.isVisible(column)) {
            m_configuration.announceChange();
            return;
        }
    }
    m_configuration.toggleVisibility(column);
}

bool PaneColumns::addsLocation() const
{
    return m_showsLocation && !m_configuration.isVisible(FileColumn::relativePath);
}
