#pragma once

#include "Quillmast/model/terminal/CsiArgumentLimit.h"
#include "Quillmast/model/terminal/CursorRestoreFinder.h"
#include "Quillmast/model/terminal/OscScanner.h"
#include "Quillmast/model/terminal/RepeatExpander.h"
#include "Quillmast/model/terminal/TerminalCell.h"
#include "Quillmast/model/terminal/TerminalScreenBuffer.h"
#include "Quillmast/model/terminal/TerminalScrollback.h"
#include "Quillmast/model/terminal/Utf8Sanitizer.h"

#include <QByteArray>
#include <QString>
#include <qnamespace.h>

#include <functional>

struct VTerm;
struct VTermState;

// The screen of one terminal: libvterm behind this one adapter. Bytes from
// the program go in through feed() (and the OSC scanner); keys, mouse
// reports and pasted text come out through onOutput as the bytes the
// program should read. libvterm parses and keeps the terminal's state; the
// cells are ours, in rows that scroll without moving cells. Rows that
// scroll off the top are kept, up to scrollbackLimit lines.
class TerminalEmulator
{
public:
    static constexpr int scrollbackLimit = 10000;

    struct Position
    {
        int row = 0;
        int column = 0;
        bool operator==(const Position&) const = default;
    };

    struct Callbacks
    {
        std::function<void(QByteArrayView)> output;
        std::function<void()> changed;
        std::function<void(const QByteArray&)> directory;
        std::function<void(const QByteArray&)> title;
        std::function<void()> bell;
    };

    TerminalEmulator(int rows, int columns, Callbacks callbacks = {});
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Shows bytes as if the program had printed them; `changed` follows
    // once for the whole run.
    void feed(QByteArrayView bytes);
    void resize(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int scrollbackSize() const { return m_scrollback.size(); }
    // Row 0 is the top of the screen; -1 the newest scrollback line.
    TerminalCell cell(int row, int column) const;
    Position cursor() const { return m_cursor; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool isAlternateScreen() const { return m_alternateScreen; }
    // The program asked for mouse reports.
    bool wantsMouse() const { return m_mouseMode != 0 || m_x10Mouse; }
    // Reports a button (1 left, 2 middle, 3 right, 4 and 5 the wheel) or a
    // move at a screen cell to a program that asked for it, in the mode
    // and encoding it chose; false when it asked for none. A press where
    // the pointer has not moved to yet reports that move first when the
    // program asked for every move.
    bool mouseButton(Position at, int button, bool pressed, Qt::KeyboardModifiers modifiers);
    bool mouseMove(Position at, Qt::KeyboardModifiers modifiers);
    // The text from one position to another (inclusive, in reading order),
    // lines joined with LF, blanks at line ends left out.
    QString text(Position from, Position to) const;

    // A key as Qt names it; false when it produces nothing for the program.
    bool sendKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
    // Bracketed when the program asked for it.
    void paste(const QString& text);

private:
    TerminalScreenBuffer& screen() { return m_alternateScreen ? m_alternate : m_main; }
    const TerminalScreenBuffer& screen() const { return m_alternateScreen ? m_alternate : m_main; }
    TerminalCell blank() const;
    void putGlyph(const uint32_t* chars, int width, int row, int column);
    bool scrollRect(int top, int bottom, int left, int right, int downward, int rightward);
    void erase(int top, int bottom, int left, int right);
    void setPenAttribute(int attribute, const void* value);
    void fitStateToScreen();
    void writeToParser(QByteArrayView bytes);
    void keepRestoredCursorOnScreen();
    void setProperty(int property, const void* value);
    void resizeScreens(int rows, int columns, int& cursorRowDelta);
    void resizeMain(int rows, int& cursorRowDelta);
    void markChanged() { m_changed = true; }
    void notifyChanged();
    void noteX10Mouse(QByteArrayView bytes);

    friend struct TerminalEmulatorHooks;

    VTerm* m_vterm = nullptr;
    VTermState* m_state = nullptr;
    Callbacks m_callbacks;
    Utf8Sanitizer m_utf8;
    RepeatExpander m_repeats;
    CsiArgumentLimit m_csiLimit;
    CursorRestoreFinder m_restores;
    OscScanner m_scanner;
    TerminalScreenBuffer m_main;
    TerminalScreenBuffer m_alternate;
    TerminalScrollback m_scrollback{scrollbackLimit};
    // The attributes and colours the next character is drawn with.
    TerminalCell m_pen;
    int m_rows;
    int m_columns;
    Position m_cursor;
    bool m_cursorVisible = true;
    bool m_alternateScreen = false;
    bool m_changed = false;
    // libvterm's mode: click, drag or move reports.
    int m_mouseMode = 0;
    bool m_x10Mouse = false;
};
