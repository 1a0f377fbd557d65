#pragma once

#include "Quillmast/model/paneview/RetroColumnLayout.h"
#include "TessalCore/core/FileItem.h"

#include <QSet>
#include <QWidget>

#include <functional>

class PaneNavigation;
class PaneRowState;
class Theme;
class ThemeManager;
class UserDefaults;

// The retro multi-column mode of a pane: rows top to bottom in fixed
// cells, continuing column by column to the right, the view shifting by
// whole columns to keep the cursor in sight. It owns the keyboard while
// shown (arrows and h, j, k, l move by row and by column, a page is one
// column, Space and Insert toggle the row and move down, Shift with up and
// down toggles the row it leaves); keys it does not take go on to the
// window. Cursor and selection are the pane's: moving the cursor redraws
// only the two cells concerned.
class RetroColumnView : public QWidget
{
    Q_OBJECT

public:
    RetroColumnView(PaneRowState& rows, PaneNavigation& navigation, const ThemeManager& themes,
                    const UserDefaults& defaults, QWidget* parent = nullptr);

    const RetroColumnLayout& layout() const { return m_layout; }
    // Called on a mouse press before the view handles it.
    void setClickAnnouncer(std::function<void()> announce) { m_announceClick = std::move(announce); }

    // Takes the pane's rows anew.
    void reload();
    // Redraws the cells whose cursor or selection changed.
    void refreshCursorAndSelection();
    // Cell size by the theme: larger in a retro theme's DOS resolution.
    void applyTheme(const Theme& theme);

    // The cursor moves of the keys; each scrolls the cursor into view.
    void moveCursor(RetroColumnLayout::Move move);
    // Toggles the cursor row's selection, then moves.
    void toggleAndMove(RetroColumnLayout::Move move);

Q_SIGNALS:
    // Return on the cursor row, or a double click on a row.
    void openRequested(const FileItem& item);
    // "/" asks for the quick filter.
    void quickFilterRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool handleKey(const QKeyEvent& event);
    void scrollToCursor();
    void updateCell(int row);
    QFont cellFont() const;

    PaneRowState& m_paneRows;
    PaneNavigation& m_navigation;
    const ThemeManager& m_themes;
    const UserDefaults& m_defaults;
    RetroColumnLayout m_layout;
    QList<FileItem> m_rows;
    QSet<int> m_selected;
    int m_cursor = -1;
    std::function<void()> m_announceClick;
};
