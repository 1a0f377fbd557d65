#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <QList>
#include <QStringList>

#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace {

TerminalCellColor cellColor(const VTermColor& color, bool isForeground)
{
    if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return {TerminalCellColor::indexed, color.indexed.idx, 0, 0};
    return {TerminalCellColor::rgb, color.rgb.red, color.rgb.green, color.rgb.blue};
}

uint8_t attributeBit(int attribute)
{
    switch (attribute) {
    case VTERM_ATTR_BOLD: return TerminalCell::bold;
    case VTERM_ATTR_UNDERLINE: return TerminalCell::underline;
    case VTERM_ATTR_ITALIC: return TerminalCell::italic;
    case VTERM_ATTR_BLINK: return TerminalCell::blink;
    case VTERM_ATTR_REVERSE: return TerminalCell::reverse;
    case VTERM_ATTR_STRIKE: return TerminalCell::strike;
    default: return 0;
    }
}

std::optional<VTermKey> vtermKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VTERM_KEY_TAB;
    case Qt::Key_Backspace: return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape: return VTERM_KEY_ESCAPE;
    case Qt::Key_Up: return VTERM_KEY_UP;
    case Qt::Key_Down: return VTERM_KEY_DOWN;
    case Qt::Key_Left: return VTERM_KEY_LEFT;
    case Qt::Key_Right: return VTERM_KEY_RIGHT;
    case Qt::Key_Insert: return VTERM_KEY_INS;
    case Qt::Key_Delete: return VTERM_KEY_DEL;
    case Qt::Key_Home: return VTERM_KEY_HOME;
    case Qt::Key_End: return VTERM_KEY_END;
    case Qt::Key_PageUp: return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown: return VTERM_KEY_PAGEDOWN;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return VTermKey(VTERM_KEY_FUNCTION(qtKey - Qt::Key_F1 + 1));
    return std::nullopt;
}

VTermModifier vtermModifiers(Qt::KeyboardModifiers modifiers)
{
    int result = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        result |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        result |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        result |= VTERM_MOD_CTRL;
    return VTermModifier(result);
}

} // namespace

struct TerminalEmulatorHooks
{
    static TerminalEmulator& self(void* user) { return *static_cast<TerminalEmulator*>(user); }

    static int putGlyph(VTermGlyphInfo* info, VTermPos position, void* user)
    {
        self(user).putGlyph(info->chars, info->width, position.row, position.col);
        return 1;
    }
    static int moveCursor(VTermPos position, VTermPos, int visible, void* user)
    {
        TerminalEmulator& emulator = self(user);
        emulator.m_cursor = {position.row, position.col};
        emulator.m_cursorVisible = visible;
        emulator.markChanged();
        return 1;
    }
    static int scrollRect(VTermRect rect, int downward, int rightward, void* user)
    {
        return self(user).scrollRect(rect.start_row, rect.end_row, rect.start_col, rect.end_col, downward, rightward)
                 ? 1
                 : 0;
    }
    static int moveRect(VTermRect destination, VTermRect source, void* user)
    {
        TerminalEmulator& emulator = self(user);
        emulator.screen().moveRect(destination.start_row, destination.start_col, source.start_row, source.start_col,
                                   source.end_row - source.start_row, source.end_col - source.start_col);
        emulator.markChanged();
        return 1;
    }
    static int erase(VTermRect rect, int, void* user)
    {
        self(user).erase(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
        return 1;
    }
    static int initPen(void* user)
    {
        self(user).m_pen = TerminalCell{};
        return 1;
    }
    static int setPenAttribute(VTermAttr attribute, VTermValue* value, void* user)
    {
        self(user).setPenAttribute(attribute, value);
        return 1;
    }
    static int setTermProp(VTermProp property, VTermValue* value, void* user)
    {
        self(user).setProperty(property, value);
        return 1;
    }
    static int bell(void* user)
    {
        if (self(user).m_callbacks.bell)
            self(user).m_callbacks.bell();
        return 1;
    }
    static int resize(int rows, int columns, VTermPos* delta, void* user)
    {
        self(user).resizeScreens(rows, columns, delta->row);
        return 1;
    }
    static void output(const char* bytes, size_t length, void* user)
    {
        if (self(user).m_callbacks.output)
            self(user).m_callbacks.output(QByteArrayView(bytes, qsizetype(length)));
    }

    static constexpr VTermStateCallbacks stateCallbacks{
        putGlyph, moveCursor, scrollRect, moveRect, erase, initPen, setPenAttribute, setTermProp, bell, resize, nullptr,
    };
};

TerminalEmulator::TerminalEmulator(int rows, int columns, Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
    , m_scanner(OscScanner::Sink{
          [this](QByteArrayView bytes) {
              noteX10Mouse(bytes);
              m_utf8.filter(bytes, [this](QByteArrayView shown) {
                  m_repeats.filter(shown, [this](QByteArrayView expanded) {
                      m_csiLimit.filter(expanded, [this](QByteArrayView kept) { writeToParser(kept); });
                  });
              });
          },
          [this](const QByteArray& payload) {
              if (m_callbacks.directory)
                  m_callbacks.directory(payload);
          },
          [this](const QByteArray& payload) {
              if (m_callbacks.title)
                  m_callbacks.title(payload);
          },
      })
    , m_main(std::max(1, rows), std::max(1, columns))
    , m_alternate(std::max(1, rows), std::max(1, columns))
    , m_rows(std::max(1, rows))
    , m_columns(std::max(1, columns))
{
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &TerminalEmulatorHooks::output, this);
    m_state = vterm_obtain_state(m_vterm);
    vterm_state_set_callbacks(m_state, &TerminalEmulatorHooks::stateCallbacks, this);
    vterm_state_reset(m_state, 1);
    m_changed = false;
}

TerminalEmulator::~TerminalEmulator()
{
    vterm_free(m_vterm);
}

void TerminalEmulator::feed(QByteArrayView bytes)
{
    m_scanner.scan(bytes);
    notifyChanged();
}

void TerminalEmulator::notifyChanged()
{
    if (!std::exchange(m_changed, false))
        return;
    if (m_callbacks.changed)
        m_callbacks.changed();
}

void TerminalEmulator::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    if (rows == m_rows && columns == m_columns)
        return;
    const bool shrinks = rows < m_rows || columns < m_columns;
    vterm_set_size(m_vterm, rows, columns);
    if (shrinks)
        fitStateToScreen();
    m_changed = true;
    notifyChanged();
}

// A shorter screen hands its top rows to the scrollback and libvterm moves
// the cursor up with them, past the top when it sat on one of them; output
// would then be written before the first row. libvterm 0.1 also keeps the
// top and left margins of a scroll region as they were, and scrolling a
// region that now starts past the screen's edge moves memory by a negative
// length. So, as xterm does, the margins go back to the whole screen, which
// homes the cursor, and the cursor returns to its nearest cell. libvterm
// does not report a cursor a resize moved, so it is read back first.
void TerminalEmulator::fitStateToScreen()
{
    VTermPos position;
    vterm_state_get_cursorpos(m_state, &position);
    m_cursor = {std::clamp(position.row, 0, m_rows - 1), std::clamp(position.col, 0, m_columns - 1)};
    const QByteArray reset = "\x1b[r\x1b[s\x1b[" + QByteArray::number(m_cursor.row + 1) + ';'
                           + QByteArray::number(m_cursor.column + 1) + 'H';
    vterm_input_write(m_vterm, reset.constData(), size_t(reset.size()));
}

// libvterm 0.1 restores a cursor saved with ESC 7 as it was saved, so one
// saved before the screen shrank comes back below or right of the screen,
// where output would be lost and line feeds would not scroll. The bytes are
// handed over in runs that end after each restore, and a cursor off the
// screen is then moved onto its nearest cell. A restore by mode 1048 or
// 1049 is clamped by libvterm itself, which then reports no move, so the
// cursor is read back after every run.
void TerminalEmulator::writeToParser(QByteArrayView bytes)
{
    qsizetype start = 0;
    for (qsizetype end = m_restores.nextRestoreEnd(bytes, 0); end >= 0;
         end = m_restores.nextRestoreEnd(bytes, end)) {
        vterm_input_write(m_vterm, bytes.data() + start, size_t(end - start));
        keepRestoredCursorOnScreen();
        start = end;
    }
    vterm_input_write(m_vterm, bytes.data() + start, size_t(bytes.size() - start));
    VTermPos position;
    vterm_state_get_cursorpos(m_state, &position);
    if (m_cursor != Position{position.row, position.col}) {
        m_cursor = {position.row, position.col};
        markChanged();
    }
}

// Moving up or right by one makes libvterm bound the cursor to the screen
// (to the scroll region in origin mode).
void TerminalEmulator::keepRestoredCursorOnScreen()
{
    VTermPos position;
    vterm_state_get_cursorpos(m_state, &position);
    const QByteArrayView step = position.row >= m_rows         ? QByteArrayView("\x1b[A")
                              : position.col >= m_columns      ? QByteArrayView("\x1b[C")
                                                               : QByteArrayView();
    if (!step.isEmpty())
        vterm_input_write(m_vterm, step.data(), size_t(step.size()));
}

TerminalCell TerminalEmulator::blank() const
{
    TerminalCell cell = m_pen;
    cell.width = 1;
    return cell;
}

void TerminalEmulator::putGlyph(const uint32_t* chars, int width, int row, int column)
{
    TerminalScreenBuffer& buffer = screen();
    if (row < 0 || row >= buffer.rows() || column < 0 || column >= buffer.columns())
        return;
    TerminalCell& cell = buffer.cell(row, column);
    cell = m_pen;
    for (int index = 0; index < TerminalCell::maxChars && chars[index] != 0; ++index)
        cell.chars[index] = char32_t(chars[index]);
    cell.width = uint8_t(std::clamp(width, 1, 2));
    // The right half of a wide character: drawn by the left one.
    for (int next = column + 1; next < column + width && next < buffer.columns(); ++next) {
        TerminalCell& half = buffer.cell(row, next);
        half = m_pen;
        half.width = 0;
    }
    markChanged();
}

bool TerminalEmulator::scrollRect(int top, int bottom, int left, int right, int downward, int rightward)
{
    TerminalScreenBuffer& buffer = screen();
    // Sideways or part-width scrolls go back to libvterm, which moves and
    // erases the cells through moveRect() and erase().
    if (rightward != 0 || left != 0 || right != buffer.columns())
        return false;
    if (downward > 0 && top == 0 && !m_alternateScreen) {
        for (int row = 0; row < std::min(downward, bottom); ++row)
            m_scrollback.push(buffer.row(row), buffer.columns());
    }
    buffer.scrollRows(top, bottom, downward, blank());
    markChanged();
    return true;
}

void TerminalEmulator::erase(int top, int bottom, int left, int right)
{
    screen().fill(top, bottom, left, right, blank());
    markChanged();
}

void TerminalEmulator::setPenAttribute(int attribute, const void* value)
{
    const auto& termValue = *static_cast<const VTermValue*>(value);
    switch (attribute) {
    case VTERM_ATTR_FOREGROUND: m_pen.foreground = cellColor(termValue.color, true); return;
    case VTERM_ATTR_BACKGROUND: m_pen.background = cellColor(termValue.color, false); return;
    default: break;
    }
    const uint8_t bit = attributeBit(attribute);
    const bool on = attribute == VTERM_ATTR_UNDERLINE ? termValue.number != 0 : termValue.boolean != 0;
    m_pen.attributes = on ? uint8_t(m_pen.attributes | bit) : uint8_t(m_pen.attributes & ~bit);
}

void TerminalEmulator::setProperty(int property, const void* value)
{
    const auto& termValue = *static_cast<const VTermValue*>(value);
    switch (property) {
    case VTERM_PROP_CURSORVISIBLE: m_cursorVisible = termValue.boolean; break;
    case VTERM_PROP_ALTSCREEN: m_alternateScreen = termValue.boolean; break;
    case VTERM_PROP_MOUSE: m_mouseMode = termValue.number; break;
    default: return;
    }
    markChanged();
}

void TerminalEmulator::resizeScreens(int rows, int columns, int& cursorRowDelta)
{
    int alternateDelta = 0;
    resizeMain(rows, m_alternateScreen ? alternateDelta : cursorRowDelta);
    m_main.setColumns(columns);
    if (rows < m_alternate.rows())
        m_alternate.removeRows(rows, m_alternate.rows() - rows);
    while (m_alternate.rows() < rows)
        m_alternate.insertRow(m_alternate.rows(), {});
    m_alternate.setColumns(columns);
    m_rows = rows;
    m_columns = columns;
}

// A shorter main screen first drops blank rows below the cursor, then hands
// its top rows to the scrollback; a taller one takes them back.
void TerminalEmulator::resizeMain(int rows, int& cursorRowDelta)
{
    while (m_main.rows() > rows && m_main.rows() - 1 > m_cursor.row && m_main.isBlankRow(m_main.rows() - 1))
        m_main.removeRows(m_main.rows() - 1, 1);
    if (m_main.rows() > rows) {
        const int excess = m_main.rows() - rows;
        for (int row = 0; row < excess; ++row)
            m_scrollback.push(m_main.row(row), m_main.columns());
        m_main.removeRows(0, excess);
        cursorRowDelta -= excess;
    }
    std::vector<TerminalCell> line;
    while (m_main.rows() < rows && m_scrollback.pop(line)) {
        m_main.insertRow(0, std::move(line));
        line = {};
        ++cursorRowDelta;
    }
    while (m_main.rows() < rows)
        m_main.insertRow(m_main.rows(), {});
}

TerminalCell TerminalEmulator::cell(int row, int column) const
{
    if (column < 0 || column >= m_columns || row >= m_rows)
        return {};
    if (row >= 0)
        return screen().cell(row, column);
    const int index = m_scrollback.size() + row;
    if (index < 0)
        return {};
    const std::vector<TerminalCell>& line = m_scrollback.line(index);
    return column < int(line.size()) ? line[size_t(column)] : TerminalCell{};
}

QString TerminalEmulator::text(Position from, Position to) const
{
    if (std::pair(to.row, to.column) < std::pair(from.row, from.column))
        std::swap(from, to);
    QStringList lines;
    for (int row = from.row; row <= to.row; ++row) {
        const int first = row == from.row ? from.column : 0;
        const int last = row == to.row ? std::min(to.column, m_columns - 1) : m_columns - 1;
        QString line;
        for (int column = first; column <= last; ++column) {
            const TerminalCell current = cell(row, column);
            if (current.width == 0)
                continue;
            if (current.chars[0] == 0) {
                line.append(QLatin1Char(' '));
                continue;
            }
            for (char32_t character : current.chars) {
                if (character == 0)
                    break;
                line.append(QString::fromUcs4(&character, 1));
            }
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

bool TerminalEmulator::sendKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const VTermModifier mod = vtermModifiers(modifiers);
    if (const std::optional<VTermKey> key = vtermKey(qtKey)) {
        const bool backtab = qtKey == Qt::Key_Backtab;
        vterm_keyboard_key(m_vterm, *key, backtab ? VTermModifier(mod | VTERM_MOD_SHIFT) : mod);
        return true;
    }
    const int chordMask = VTERM_MOD_CTRL | VTERM_MOD_ALT;
    if ((mod & chordMask) && qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde) {
        // The key's own character: Ctrl turns the text into a control code.
        char32_t character = char32_t(qtKey);
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z && !(modifiers & Qt::ShiftModifier))
            character = char32_t(qtKey - Qt::Key_A + 'a');
        else if (!text.isEmpty() && !(mod & VTERM_MOD_CTRL))
            character = text.toUcs4().value(0, character);
        vterm_keyboard_unichar(m_vterm, uint32_t(character), VTermModifier(mod & chordMask));
        return true;
    }
    if (text.isEmpty())
        return false;
    for (uint character : text.toUcs4()) {
        if (character < 0x20 || character == 0x7f)
            continue;
        vterm_keyboard_unichar(m_vterm, character, VTermModifier(mod & VTERM_MOD_ALT));
    }
    return true;
}

void TerminalEmulator::paste(const QString& text)
{
    // An ESC in pasted text could end the bracket and run as keys; line
    // ends arrive as Return, as typed.
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\x1b'));
    cleaned.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    cleaned.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    vterm_keyboard_start_paste(m_vterm);
    const QByteArray bytes = cleaned.toUtf8();
    if (m_callbacks.output)
        m_callbacks.output(bytes);
    vterm_keyboard_end_paste(m_vterm);
}

// libvterm takes mode 9 for mode 1000 and says nothing of it, so the
// emulator watches for it itself: a private-mode set or reset naming 9
// (whole in one read) turns the X10 reports on or off, and the modes of the
// 1000 family take over from it.
void TerminalEmulator::noteX10Mouse(QByteArrayView bytes)
{
    static const QByteArrayView privateMode("\x1b[?");
    for (qsizetype at = bytes.indexOf(privateMode); at >= 0; at = bytes.indexOf(privateMode, at + 1)) {
        qsizetype end = at + privateMode.size();
        while (end < bytes.size() && (std::isdigit(uchar(bytes[end])) || bytes[end] == ';'))
            ++end;
        if (end == bytes.size() || (bytes[end] != 'h' && bytes[end] != 'l'))
            continue;
        const bool set = bytes[end] == 'h';
        const QByteArray modes = bytes.sliced(at + privateMode.size(), end - at - privateMode.size()).toByteArray();
        for (const QByteArray& mode : modes.split(';')) {
            if (mode == "9")
                m_x10Mouse = set;
            else if (mode == "1000" || mode == "1002" || mode == "1003")
                m_x10Mouse = false;
        }
    }
}

bool TerminalEmulator::mouseButton(Position at, int button, bool pressed, Qt::KeyboardModifiers modifiers)
{
    if (!wantsMouse())
        return false;
    if (m_mouseMode == 0) {
        // X10: presses of the three buttons only, without modifiers.
        if (pressed && button >= 1 && button <= 3) {
            const auto coordinate = [](int value) { return char(32 + std::clamp(value + 1, 1, 223)); };
            const char report[] = {'\x1b', '[', 'M', char(32 + button - 1), coordinate(at.column), coordinate(at.row)};
            if (m_callbacks.output)
                m_callbacks.output(QByteArrayView(report, sizeof report));
        }
        return true;
    }
    const VTermModifier mod = vtermModifiers(modifiers);
    vterm_mouse_move(m_vterm, at.row, at.column, mod);
    vterm_mouse_button(m_vterm, button, pressed, mod);
    return true;
}

bool TerminalEmulator::mouseMove(Position at, Qt::KeyboardModifiers modifiers)
{
    if (!wantsMouse())
        return false;
    if (m_mouseMode == 0)
        return true;
    vterm_mouse_move(m_vterm, at.row, at.column, vtermModifiers(modifiers));
    return true;
}
