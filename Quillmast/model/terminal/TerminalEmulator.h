#pragma once

#include "Quillmast/model/terminal/CsiArgumentLimit.h"
#include "Quillmast/model/terminal/OscScanner.h"
#include "Quillmast/model/terminal/RepeatExpander.h"
#include "Quillmast/model/terminal/TerminalCell.h"

#include <QByteArray>
#include <QString>
#include <qnamespace.h>

#include <deque>
#include <functional>
#include <vector>

struct VTerm;
struct VTermScreen;

// The screen of one terminal: libvterm behind this one adapter. Bytes from
// the program go in through feed() (and the OSC scanner); keys and pasted
// text come out through onOutput as the bytes the program should read.
// Rows that scroll off the top are kept, up to scrollbackLimit lines.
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
    // Shows bytes as if the program had printed them.
    void feed(QByteArrayView bytes);
    void resize(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int scrollbackSize() const { return int(m_scrollback.size()); }
    // Row 0 is the top of the screen; -1 the newest scrollback line.
    TerminalCell cell(int row, int column) const;
    Position cursor() const { return m_cursor; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool isAlternateScreen() const { return m_alternateScreen; }
    // The program asked for mouse reports.
    bool wantsMouse() const { return m_mouseMode != 0; }
    // The text from one position to another (inclusive, in reading order),
    // lines joined with LF, blanks at line ends left out.
    QString text(Position from, Position to) const;

    // A key as Qt names it; false when it produces nothing for the program.
    bool sendKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
    // Bracketed when the program asked for it.
    void paste(const QString& text);

private:
    void keepCursorOnScreen();
    void pushLine(int columns, const void* cells);
    bool popLine(int columns, void* cells);
    void setProperty(int property, const void* value);
    TerminalCell screenCell(int row, int column) const;

    friend struct TerminalEmulatorHooks;

    VTerm* m_vterm = nullptr;
    VTermScreen* m_screen = nullptr;
    Callbacks m_callbacks;
    RepeatExpander m_repeats;
    CsiArgumentLimit m_csiLimit;
    OscScanner m_scanner;
    std::deque<std::vector<TerminalCell>> m_scrollback;
    int m_rows;
    int m_columns;
    Position m_cursor;
    bool m_cursorVisible = true;
    bool m_alternateScreen = false;
    int m_mouseMode = 0;
};
