#pragma once

#include <QListView>

#include <functional>

class FileIconCell;
class FileItem;
class IconGridModel;
class PaneRowState;
class ThemeManager;
class ThumbnailCache;
class UserDefaults;

// The icon mode of a pane: its rows as a grid of tiles. Clicks change the
// pane's cursor and selection; the grid's own selection is then rewritten
// from the pane, which stays their owner. The arrows move the pane's cursor
// through the grid; other keys are left to the window's key dispatcher, as
// in the list. The pane's cursor is framed in the theme's cursor colour, so
// the keyboard shows which tile the file commands act on.
class IconCollectionView : public QListView
{
    Q_OBJECT

public:
    IconCollectionView(PaneRowState& pane, ThumbnailCache& thumbnails, const ThemeManager& themes,
                       const UserDefaults& defaults, QWidget* parent = nullptr);

    IconGridModel* gridModel() const { return m_model; }
    FileIconCell* cell() const { return m_cell; }
    // Called on a mouse press before the grid handles it.
    void setClickAnnouncer(std::function<void()> announce) { m_announceClick = std::move(announce); }

    // Takes the pane's rows anew.
    void reload();
    // Shows the pane's selection in the grid and on the tiles.
    void syncSelection();

Q_SIGNALS:
    // A double click on a tile.
    void itemDoubleClicked(const FileItem& item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void gridSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    PaneRowState& m_pane;
    const ThemeManager& m_themes;
    IconGridModel* m_model;
    FileIconCell* m_cell;
    std::function<void()> m_announceClick;
    bool m_syncing = false;
};
