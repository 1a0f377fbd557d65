#pragma once

#include "Quillmast/model/columns/ColumnConfig.h"
#include "Quillmast/model/columns/ColumnConfiguration.h"

#include <QList>

// The columns one pane shows: the shared configuration, plus the Location
// column while this pane lists relative paths (flat and search views). That
// addition belongs to this pane alone and is never saved, so a flat view in
// one pane neither adds the column to the other pane nor leaves it behind in
// the stored configuration. GUI thread only.
class PaneColumns
{
public:
    explicit PaneColumns(ColumnConfiguration& configuration = ColumnConfiguration::shared());

    ColumnConfiguration& configuration() const { return m_configuration; }

    // Shows the Location column in this pane while on; true when that
    // changed what the pane shows (the caller then rebuilds its columns).
    bool setShowsLocation(bool showsLocation);
    bool showsLocation() const { return m_showsLocation; }

    // The shared visible entries, with the Location entry in its configured
    // slot while this pane shows it.
    QList<ColumnConfig> visibleColumns() const;
    // What this pane shows: the header menu's check marks.
    bool isVisible(FileColumn column) const;

    // The header menu's column item: flips what this pane shows. A Location
    // column this pane shows by itself is dropped here alone (and both panes
    // rebuild); every other change goes to the shared configuration.
    void toggleVisibility(FileColumn column);

private:
    bool addsLocation() const;

    ColumnConfiguration& m_configuration;
    bool m_showsLocation = false;
};
