#pragma once

#include "Quillmast/model/columns/ColumnConfig.h"

#include <QList>
#include <QObject>
#include <QString>

class NotificationCenter;
class UserDefaults;

// The one list-column configuration of both panes: which columns show, in
// which order, how wide. Kept as JSON data in the user defaults under
// "FileListColumnConfiguration" and read once, when the store is made.
//
// A stored value that cannot be read (bad JSON, a missing member, an unknown
// column) gives the defaults and a warning in the log; it stays stored as it
// is until the user changes a column, so merely starting the application
// never destroys it. A readable value keeps its entries as stored; columns
// it lacks are appended in default order.
//
// Every change except a plain setColumns() saves at once. toggleVisibility()
// and resetToDefaults() (the header menu's actions) also post
// "Quillmast.ColumnVisibilityChanged" with no object, on which every pane
// rebuilds its columns; callers do not post it again. Operations on a column
// without an entry change nothing and save nothing. GUI thread only.
class ColumnConfiguration : public QObject
{
    Q_OBJECT

public:
    static inline const QString defaultsKey = QStringLiteral("FileListColumnConfiguration");
    static inline const QString columnVisibilityChanged = QStringLiteral("Quillmast.ColumnVisibilityChanged");

    // The application's store over the standard defaults and the default
    // notification center, made on first use.
    static ColumnConfiguration& shared();

    // A store over the given defaults and center; tests make their own.
    ColumnConfiguration(UserDefaults& defaults, NotificationCenter& center, QObject* parent = nullptr);

    // icon, git, name; relativePath (hidden); size, date; the three extra
    // dates (hidden); permissions; ext, owner, group, kind, tags (hidden);
    // each at its default width.
    static const QList<ColumnConfig>& defaultColumns();

    const QList<ColumnConfig>& columns() const { return m_columns; }
    // Replaces the list without saving; an equal list changes nothing.
    void setColumns(const QList<ColumnConfig>& columns);
    // The visible entries in list order.
    QList<ColumnConfig> visibleColumns() const;

    // Of the first entry for the column: false / the default width without one.
    bool isVisible(FileColumn column) const;
    double width(FileColumn column) const;

    // Flips the column's visibility, saves and announces; name is ignored.
    void toggleVisibility(FileColumn column);
    // Shows or hides the column and saves; hiding name is refused.
    void setVisibility(bool isVisible, FileColumn column);
    // Stores the width raised to the column's minimum (a NaN becomes the
    // minimum) and saves.
    void setWidth(double width, FileColumn column);
    // order is the left-to-right list of the columns a table now shows: the
    // entries of those columns take that order among themselves, every other
    // entry keeps its slot. Saves when the list changed; an order naming a
    // column without an entry changes nothing.
    void applyVisibleOrder(const QList<FileColumn>& order);
    // Moves the entry at from to stand before the entry that was at to
    // (to == size moves it to the end) and saves; out-of-range moves are
    // ignored.
    void moveColumn(int from, int to);
    // Restores the defaults, saves and announces, even when already in force.
    void resetToDefaults();

    // Writes the list to the defaults.
    void save();
    // Posts "Quillmast.ColumnVisibilityChanged" so every pane rebuilds.
    void announceChange();

Q_SIGNALS:
    // The list changed, by any operation.
    void columnsChanged();

private:
    void load();
    // The index of the first entry for the column, or -1.
    qsizetype indexOf(FileColumn column) const;
    void replaceAndSave(const QList<ColumnConfig>& columns);

    UserDefaults& m_defaults;
    NotificationCenter& m_center;
    QList<ColumnConfig> m_columns;
};
