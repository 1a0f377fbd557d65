#pragma once

#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/panecommands/FolderSizeColumn.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/PaneViewServices.h"

#include <QObject>

#include <memory>
#include <optional>

class FileTableView;
class ListSelectionMirror;
class PaneDragSource;
class PaneDrop;
class PaneDropTarget;
class PaneListColumns;
class PaneManager;
class Theme;
struct Notification;

// A pane's file list in list mode: the table with its rows, row painting,
// themed column header and columns, the drags that start from it and the
// drops it takes, and the copy of its selection that accessibility clients
// read. It draws the pane's rows only when asked to, and the folder sizes
// as they arrive.
class PaneList : public QObject
{
    Q_OBJECT

public:
    // The list is made a child of viewParent.
    PaneList(PaneManager& pane, FolderSizeColumn& sizes, FileTableModel::CellText cellText,
             const PaneViewServices& services, QWidget& viewParent, QObject* parent = nullptr);
    ~PaneList() override;

    FileTableView& view() const { return *m_view; }
    FileTableModel& model() const { return *m_model; }
    PaneListColumns& columns() const { return *m_columns; }
    ListSelectionMirror& selectionMirror() const { return *m_selectionMirror; }

    // What carries out the files dropped on the list; without it the list
    // takes no drops.
    void setPaneDrop(PaneDrop* drop);

    // The "Calculate Folder Sizes" command, with the list redrawn for what it started.
    FolderSizeColumn::Measurement calculateFolderSizes();

    // Takes the pane's rows anew, with the size bars' scale, the Location column of a flat view,
    // the group headers across the row and the sort arrow.
    void reload();
    // Redraws the rows whose cursor or selection changed.
    void refreshRows();
    // Removes the columns, builds them anew and spans the group headers again.
    void rebuildColumns();
    // The row height of the list font, with the columns built anew.
    void applyListAppearance();
    // The theme's row height, column scale and header height.
    void applyTheme(const Theme& theme);
    // Builds the columns anew when the theme shows or drops the icon
    // column; else redraws.
    void applyThemeIconColumn(const Theme& theme);

private:
    void configureView();
    void applyGroupSpans();
    void updateSortIndicatorsIfChanged();
    void setRowHeight(const Theme& theme);
    void folderSizeDidUpdate(const Notification& notification);

    PaneManager& m_pane;
    FolderSizeColumn& m_sizes;
    const PaneViewServices m_services;
    FileTableView* m_view;
    FileTableModel* m_model;
    ListSelectionMirror* m_selectionMirror;
    PaneDropTarget* m_dropTarget;
    std::unique_ptr<PaneDragSource> m_dragSource;
    PaneListColumns* m_columns;
    FlatViewMode m_lastFlatViewMode;
    std::optional<QString> m_lastSortIndicatorState;
};
