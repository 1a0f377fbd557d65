#pragma once

#include "Quillmast/model/terminal/TerminalColorScheme.h"
#include "Quillmast/model/terminal/TerminalCursorShape.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QKeyEvent;
class QTimer;
class TerminalSession;

// Draws one session's screen and scrollback and turns keys, pastes and
// drags into its input. Repaints are coalesced to the frame rate. While it
// has the keyboard it takes Ctrl and Alt chords, function keys and the
// plain backtick from the window's shortcuts, so they reach the program.
class TerminalView : public QWidget
{
    Q_OBJECT

public:
    explicit TerminalView(TerminalSession& session, QWidget* parent = nullptr);

    TerminalSession& session() const { return m_session; }

    void setColors(const TerminalColorScheme& scheme);
    void setTerminalFont(const QFont& font);
    QFont terminalFont() const { return m_font; }
    void setCursorStyle(TerminalCursorStyle style);
    TerminalCursorStyle cursorStyle() const { return m_cursorStyle; }

    // The colour a cell's colour resolves to under the current scheme.
    QColor resolve(const TerminalCellColor& color, bool isForeground) const;
    QColor backgroundColor() const { return m_background; }
    QColor caretColor() const { return m_caret; }

    QSize cellSize() const { return {m_cellWidth, m_cellHeight}; }
    // Lines scrolled back from the bottom.
    int scrollOffset() const { return m_scrollOffset; }
    void scrollLines(int lines);

    bool hasSelection() const { return m_selection.has_value(); }
    QString selectedText() const;
    void selectAll();
    void copy();
    void paste();

    // Whether the window's shortcut for the key gives way to the terminal.
    static bool takesShortcutOverride(const QKeyEvent& event);

Q_SIGNALS:
    // Emitted after a coalesced repaint was scheduled; tests wait on it.
    void repaintScheduled();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Selection
    {
        TerminalEmulator::Position anchor;
        TerminalEmulator::Position end;
    };

    void scheduleRepaint();
    void updateGridSize();
    TerminalEmulator::Position cellAt(const QPoint& point) const;
    TerminalEmulator::Position screenCellAt(const QPoint& point) const;
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    static int reportedButton(Qt::MouseButton button);
    // Hands a press or release to a program that takes the mouse.
    bool reportButton(QMouseEvent* event, bool pressed);
    bool isSelected(int row, int column) const;
    struct CellColors
    {
        QColor foreground;
        QColor background;
        bool operator==(const CellColors&) const = default;
    };
    CellColors colorsOf(const TerminalCell& cell, int row, int column) const;
    void prepareFonts();
    const QFont& fontFor(uint8_t attributes) const;
    void paintRow(QPainter& painter, int screenRow, int row) const;
    void paintCursor(QPainter& painter) const;
    void restartBlink();

    TerminalSession& m_session;
    QFont m_font;
    // m_font in each mix of bold, italic, underline and strike-out.
    std::array<QFont, 64> m_fonts;
    int m_cellWidth = 8;
    int m_cellHeight = 16;
    int m_ascent = 12;
    std::array<QColor, 256> m_palette;
    QColor m_background;
    QColor m_foreground;
    QColor m_caret;
    TerminalCursorStyle m_cursorStyle = TerminalCursorStyle::blinkBlock;
    QTimer* m_repaintTimer;
    QTimer* m_blinkTimer;
    bool m_blinkOn = true;
    int m_scrollOffset = 0;
    std::optional<Selection> m_selection;
    bool m_selecting = false;
    int m_wheelRemainder = 0;
};
