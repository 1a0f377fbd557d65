#pragma once

#include "Quillmast/model/columns/ColumnLayout.h"
#include "Quillmast/model/columns/PaneColumns.h"

#include <QObject>

class FileTableModel;
class FileTableView;
class PaneManager;
class QMenu;
class ThemeManager;
class UserDefaults;

// The columns of one pane's list: built from the column configuration
// (with this pane's own Location column in flat views), scaled with the
// list font, fitted to the list's width by hiding low-priority columns
// (again whenever its viewport changes width), with
// the sort arrow, the header click that sorts and the header menu that shows
// and hides columns. What the user does to the columns (resize, move, show,
// hide) is written back to the configuration; what this class does itself
// never is. A shown column is as wide as its configured width times the
// scale, plus the gap between columns.
class PaneListColumns : public QObject
{
    Q_OBJECT

public:
    PaneListColumns(FileTableView& table, FileTableModel& model, PaneManager& pane,
                    ColumnConfiguration& columns, const ThemeManager& themes, const UserDefaults& defaults,
                    QObject* parent = nullptr);

    PaneColumns& paneColumns() { return m_paneColumns; }
    ColumnLayout& layout() { return m_layout; }

    // Builds the columns anew, then fits them to the width.
    void setupTableColumns();
    // Hides what the width cannot hold; unforced, only when the width moved
    // by a point or more since the last fitting.
    void fitColumnsToWidth(double width, bool force);
    // The sort arrow on the column of the pane's sort.
    void updateSortIndicators();
    // The header's menu: every column with its check mark, then "Reset to Defaults".
    QMenu* buildHeaderContextMenu(QWidget* parent);
    // The width the list's columns share.
    double availableWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSectionResized(int section, int oldSize, int newSize);
    void onSectionMoved();
    void onSectionClicked(int section);
    void absorbFreeWidth();
    double scale() const { return m_layout.lastBuiltScale() > 0 ? m_layout.lastBuiltScale() : 1; }
    double minimumSectionSize(FileColumn column) const;
    double requiredNameWidth() const;
    QList<FileColumn> builtColumns() const;

    FileTableView& m_table;
    // Kept apart: the filter still sees the viewport's events while the
    // table is being destroyed, when the table may no longer be asked.
    QObject* m_viewport = nullptr;
    FileTableModel& m_model;
    PaneManager& m_pane;
    PaneColumns m_paneColumns;
    ColumnLayout m_layout;
    const ThemeManager& m_themes;
    const UserDefaults& m_defaults;
    // True while this class itself changes the table's columns.
    bool m_isRebuildingColumns = false;
};
