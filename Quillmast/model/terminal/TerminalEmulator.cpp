#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <QList>
#include <QStringList>

#include <vterm.h>

#include <algorithm>
#include <optional>

namespace {

TerminalCellColor cellColor(const VTermColor& color, bool isForeground)
{
    if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return {TerminalCellColor::indexed, color.indexed.idx, 0, 0};
    return {TerminalCellColor::rgb, color.rgb.red, color.rgb.green, color.rgb.blue};
}

TerminalCell fromScreenCell(const VTermScreenCell& source)
{
    TerminalCell cell;
    for (int index = 0; index < TerminalCell::maxChars && index < VTERM_MAX_CHARS_PER_CELL; ++index) {
        const uint32_t character = source.chars[index];
        if (character == 0 || character == uint32_t(-1))
            break;
        cell.chars[index] = char32_t(character);
    }
    // libvterm marks the right half of a wide character with chars[0] == -1.
    cell.width = source.chars[0] == uint32_t(-1) ? 0 : uint8_t(std::max<int>(0, source.width));
    uint8_t attributes = 0;
    if (source.attrs.bold)
        attributes |= TerminalCell::bold;
    if (source.attrs.underline)
        attributes |= TerminalCell::underline;
    if (source.attrs.italic)
        attributes |= TerminalCell::italic;
    if (source.attrs.reverse)
        attributes |= TerminalCell::reverse;
    if (source.attrs.strike)
        attributes |= TerminalCell::strike;
    if (source.attrs.blink)
        attributes |= TerminalCell::blink;
    cell.attributes = attributes;
    cell.foreground = cellColor(source.fg, true);
    cell.background = cellColor(source.bg, false);
    return cell;
}

void toScreenCell(const TerminalCell& source, VTermScreenCell& cell)
{
    cell = VTermScreenCell{};
    for (int index = 0; index < TerminalCell::maxChars; ++index)
        cell.chars[index] = uint32_t(source.chars[index]);
    cell.width = char(source.width);
    cell.attrs.bold = source.has(TerminalCell::bold);
    cell.attrs.underline = source.has(TerminalCell::underline) ? 1 : 0;
    cell.attrs.italic = source.has(TerminalCell::italic);
    cell.attrs.reverse = source.has(TerminalCell::reverse);
    cell.attrs.strike = source.has(TerminalCell::strike);
    cell.attrs.blink = source.has(TerminalCell::blink);
    const auto color = [](const TerminalCellColor& from, VTermColor& to, uint8_t defaultFlag) {
        if (from.kind == TerminalCellColor::indexed)
            vterm_color_indexed(&to, from.red);
        else
            vterm_color_rgb(&to, from.red, from.green, from.blue);
        if (from.kind == TerminalCellColor::defaultColor)
            to.type |= defaultFlag;
    };
    color(source.foreground, cell.fg, VTERM_COLOR_DEFAULT_FG);
    color(source.background, cell.bg, VTERM_COLOR_DEFAULT_BG);
}

bool isBlank(const TerminalCell& cell)
{
    return cell.chars[0] == 0 && cell.background.kind == TerminalCellColor::defaultColor
        && !cell.has(TerminalCell::reverse);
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

    static int damage(VTermRect, void* user)
    {
        if (self(user).m_callbacks.changed)
            self(user).m_callbacks.changed();
        return 1;
    }
    static int moveCursor(VTermPos position, VTermPos, int visible, void* user)
    {
        TerminalEmulator& emulator = self(user);
        emulator.m_cursor = {position.row, position.col};
        emulator.m_cursorVisible = visible;
        if (emulator.m_callbacks.changed)
            emulator.m_callbacks.changed();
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
    static int pushLine(int columns, const VTermScreenCell* cells, void* user)
    {
        self(user).pushLine(columns, cells);
        return 1;
    }
    static int popLine(int columns, VTermScreenCell* cells, void* user)
    {
        return self(user).popLine(columns, cells) ? 1 : 0;
    }
    static void output(const char* bytes, size_t length, void* user)
    {
        if (self(user).m_callbacks.output)
            self(user).m_callbacks.output(QByteArrayView(bytes, qsizetype(length)));
    }

    static constexpr VTermScreenCallbacks screenCallbacks{
        damage, nullptr, moveCursor, setTermProp, bell, nullptr, pushLine, popLine,
    };
};

TerminalEmulator::TerminalEmulator(int rows, int columns, Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
    , m_scanner(OscScanner::Sink{
          [this](QByteArrayView bytes) {
              m_repeats.filter(bytes, [this](QByteArrayView expanded) {
                  m_csiLimit.filter(expanded, [this](QByteArrayView kept) {
                      vterm_input_write(m_vterm, kept.data(), size_t(kept.size()));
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
    , m_rows(std::max(1, rows))
    , m_columns(std::max(1, columns))
{
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &TerminalEmulatorHooks::output, this);
    m_screen = vterm_obtain_screen(m_vterm);
    vterm_screen_set_callbacks(m_screen, &TerminalEmulatorHooks::screenCallbacks, this);
    // Whole-screen damage: the view repaints per frame, not per cell.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
}

TerminalEmulator::~TerminalEmulator()
{
    vterm_free(m_vterm);
}

void TerminalEmulator::feed(QByteArrayView bytes)
{
    m_scanner.scan(bytes);
    vterm_screen_flush_damage(m_screen);
}

void TerminalEmulator::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    if (rows == m_rows && columns == m_columns)
        return;
    m_rows = rows;
    m_columns = columns;
    vterm_set_size(m_vterm, rows, columns);
    keepCursorOnScreen();
    vterm_screen_flush_damage(m_screen);
}

// A shorter screen hands its top rows to the scrollback and libvterm moves
// the cursor up with them, past the top when it sat on one of them; output
// would then be written before the first row. It goes to the top row instead.
void TerminalEmulator::keepCursorOnScreen()
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vterm), &position);
    if (position.row >= 0)
        return;
    const QByteArray home = "\x1b[1;" + QByteArray::number(position.col + 1) + 'H';
    vterm_input_write(m_vterm, home.constData(), size_t(home.size()));
}

void TerminalEmulator::pushLine(int columns, const void* cells)
{
    const auto* source = static_cast<const VTermScreenCell*>(cells);
    std::vector<TerminalCell> line;
    line.reserve(size_t(columns));
    for (int column = 0; column < columns; ++column)
        line.push_back(fromScreenCell(source[column]));
    while (!line.empty() && isBlank(line.back()))
        line.pop_back();
    line.shrink_to_fit();
    m_scrollback.push_back(std::move(line));
    if (m_scrollback.size() > size_t(scrollbackLimit))
        m_scrollback.pop_front();
}

bool TerminalEmulator::popLine(int columns, void* cells)
{
    if (m_scrollback.empty())
        return false;
    const std::vector<TerminalCell> line = std::move(m_scrollback.back());
    m_scrollback.pop_back();
    auto* target = static_cast<VTermScreenCell*>(cells);
    for (int column = 0; column < columns; ++column)
        toScreenCell(column < int(line.size()) ? line[size_t(column)] : TerminalCell{}, target[column]);
    return true;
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
    if (m_callbacks.changed)
        m_callbacks.changed();
}

TerminalCell TerminalEmulator::screenCell(int row, int column) const
{
    VTermScreenCell cell;
    if (!vterm_screen_get_cell(m_screen, VTermPos{row, column}, &cell))
        return {};
    return fromScreenCell(cell);
}

TerminalCell TerminalEmulator::cell(int row, int column) const
{
    if (column < 0 || column >= m_columns || row >= m_rows)
        return {};
    if (row >= 0)
        return screenCell(row, column);
    const qsizetype index = qsizetype(m_scrollback.size()) + row;
    if (index < 0)
        return {};
    const std::vector<TerminalCell>& line = m_scrollback[size_t(index)];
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
