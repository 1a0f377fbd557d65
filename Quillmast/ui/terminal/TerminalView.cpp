/*
 * Draws a terminal session's screen on a grid of fixed-size cells and turns keys, mouse and wheel
 * into input for its emulator. Output arrives as screenChanged, which starts a short timer so that
 * bursts are painted together; paintEvent then reads the cells straight from the emulator. The
 * font sets the cell size, and the cell size with the widget's size sets the rows and columns
 * given to the session. Rows count from 0 at the top of the live screen, with negative rows in the
 * scrollback; m_scrollOffset says how far back the view is. Painting, selection and hit testing
 * share that numbering.
 */
#include "Quillmast/ui/terminal/TerminalView.h"

#include "Quillmast/model/terminal/TerminalSession.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// 16 ms: one frame; output arriving faster is drawn once per frame.
constexpr int kRepaintInterval = 16;
// The caret is on for this many milliseconds, then off for as long.
constexpr int kBlinkInterval = 530;
// The angle of one wheel notch, in eighths of a degree.
constexpr int kWheelNotch = 120;

constexpr Qt::KeyboardModifiers kChordModifiers = Qt::ControlModifier | Qt::AltModifier;

// Drops bits such as the keypad flag, so that exact comparisons like "just Ctrl" work for every
// key.
Qt::KeyboardModifiers relevantModifiers(const QKeyEvent& event)
{
    return event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
}

// Shift may be held as well, since Plus and Underscore need it on many layouts.
bool isFontChord(const QKeyEvent& event)
{
    const int key = event.key();
    return (relevantModifiers(event) & kChordModifiers) == kChordModifiers
        && (key == Qt::Key_Equal || key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Underscore);
}

// Ctrl alone: with Shift or Alt added it is an ordinary key for the program.
bool isHideChord(const QKeyEvent& event)
{
    return event.key() == Qt::Key_QuoteLeft && relevantModifiers(event) == Qt::ControlModifier;
}

// Scales 16-bit channels to 8 bits: 65535 / 257 is 255, and 0 stays 0.
QColor fromRGB(const TerminalRGB& rgb)
{
    return QColor::fromRgb(rgb.red / 257, rgb.green / 257, rgb.blue / 257);
}

// Text that is not a colour gives black.
QColor fromHex(const QString& hex)
{
    const std::optional<TerminalRGB> rgb = terminalColor(hex);
    return rgb ? fromRGB(*rgb) : QColor(Qt::black);
}

// Fills the 256 indexed colours: 16 base colours, a cube of 6 x 6 x 6 and 24 greys. The default
// scheme must have a terminal palette, as it is used here without a check.
std::array<QColor, 256> xtermPalette()
{
    std::array<QColor, 256> palette;
    const std::array<TerminalRGB, 16> base = *TerminalColorScheme::defaultScheme().terminalPalette();
    for (size_t index = 0; index < 16; ++index)
        palette[index] = fromRGB(base[index]);
    const int levels[] = {0, 95, 135, 175, 215, 255};
    for (int index = 16; index < 232; ++index) {
        // The offset is read as three base-6 digits for red, green and blue. Index 208 gives 192,
        // the digits 5, 2 and 0, and so the colour (255, 135, 0).
        const int cube = index - 16;
        palette[size_t(index)] = QColor(levels[cube / 36], levels[(cube / 6) % 6], levels[cube % 6]);
    }
    for (int index = 232; index < 256; ++index) {
        // Runs from 8 at index 232 to 238 at index 255, without pure black or white.
        const int grey = 8 + (index - 232) * 10;
        palette[size_t(index)] = QColor(grey, grey, grey);
    }
    return palette;
}

} // namespace

// The session is held by reference and has to outlive the view.
TerminalView::TerminalView(TerminalSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_palette(xtermPalette())
    , m_repaintTimer(new QTimer(this))
    , m_blinkTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("terminalView"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keys come as plain key events, without composition by an input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::IBeamCursor);
    // Programs that ask for every move hear of moves without a button.
    setMouseTracking(true);
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setInterval(kRepaintInterval);
    connect(m_repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_blinkTimer->setInterval(kBlinkInterval);
    connect(m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkOn = !m_blinkOn;
        update();
    });
    connect(&m_session, &TerminalSession::screenChanged, this, &TerminalView::scheduleRepaint);
    // The colours and font are set last, as both setters use members made above. The font also
    // gives the first cell size, which the grid and hit testing divide by.
    setColors(TerminalColorScheme::defaultScheme());
    setTerminalFont(QFont(QStringLiteral("monospace")));
}

// Replaces the 16 base colours if the scheme has them; otherwise the previous ones stay. The cube
// and the greys do not depend on the scheme.
void TerminalView::setColors(const TerminalColorScheme& scheme)
{
    m_background = fromHex(scheme.background);
    m_foreground = fromHex(scheme.foreground);
    m_caret = fromHex(scheme.cursor);
    if (const std::optional<std::array<TerminalRGB, 16>> ansi = scheme.terminalPalette()) {
        for (size_t index = 0; index < 16; ++index)
            m_palette[index] = fromRGB((*ansi)[index]);
    }
    update();
}

// Measures the cell before anything that depends on it: prepareFonts fits its letter spacing to
// the width, and updateGridSize divides by both sizes. The minimum of 1 keeps those divisions
// valid for a font that reports no size.
void TerminalView::setTerminalFont(const QFont& font)
{
    m_font = font;
    m_font.setStyleHint(QFont::Monospace);
    m_font.setKerning(false);
    const QFontMetrics metrics(m_font);
    m_cellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_cellHeight = std::max(1, metrics.height());
    m_ascent = metrics.ascent();
    prepareFonts();
    updateGridSize();
    update();
}

void TerminalView::setCursorStyle(TerminalCursorStyle style)
{
    m_cursorStyle = style;
    restartBlink();
}

// Shows the caret at once and starts a full interval, so it stays solid while keys keep coming.
// The timer runs just for a blinking style in a focused view; otherwise the caret stays on.
void TerminalView::restartBlink()
{
    m_blinkOn = true;
    if (isBlinking(m_cursorStyle) && hasFocus())
        m_blinkTimer->start();
    else
        m_blinkTimer->stop();
    update();
}

// An indexed colour keeps its palette index in the red field. Any kind other than indexed or rgb
// means the scheme's default for that side.
QColor TerminalView::resolve(const TerminalCellColor& color, bool isForeground) const
{
    switch (color.kind) {
    case TerminalCellColor::indexed: return m_palette[color.red];
    case TerminalCellColor::rgb: return QColor(color.red, color.green, color.blue);
    default: return isForeground ? m_foreground : m_background;
    }
}

void TerminalView::scheduleRepaint()
{
    // A running timer is not restarted, since steady output would then put off painting for good.
    // Changes at 0, 5 and 10 ms are painted together at about 16 ms.
    if (!m_repaintTimer->isActive())
        m_repaintTimer->start();
    // Sent for each call, also when the repaint was already pending.
    Q_EMIT repaintScheduled();
}

// Counts whole cells: 805 pixels with cells of 8 make 100 columns, and the rest stays background.
// A tiny widget still gets 2 columns and 1 row.
void TerminalView::updateGridSize()
{
    const int columns = std::max(2, width() / m_cellWidth);
    const int rows = std::max(1, height() / m_cellHeight);
    m_session.resize(rows, columns);
}

// Positive goes back into the scrollback, and 0 is the live screen. With 100 lines of scrollback,
// 5 more from offset 98 stops at 100. Nothing is repainted at either end.
void TerminalView::scrollLines(int lines)
{
    const int limit = m_session.emulator().scrollbackSize();
    const int next = std::clamp(m_scrollOffset + lines, 0, limit);
    if (next == m_scrollOffset)
        return;
    m_scrollOffset = next;
    update();
}

// --- painting ---

void TerminalView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setFont(m_font);
    const TerminalEmulator& emulator = m_session.emulator();
    // At offset 3 the top screen row shows row -3, the third line above the live screen.
    for (int screenRow = 0; screenRow < emulator.rows(); ++screenRow)
        paintRow(painter, screenRow, screenRow - m_scrollOffset);
    // The cursor belongs to the live screen, so it is not drawn over scrolled-back lines.
    if (m_scrollOffset == 0 && emulator.cursorVisible())
        paintCursor(painter);
}

namespace {

// The attributes that need a font of their own. Reverse is left out because colorsOf handles it by
// swapping colours.
constexpr uint8_t kFontAttributes = TerminalCell::bold | TerminalCell::italic | TerminalCell::underline
                                  | TerminalCell::strike;

// Printable ASCII is drawn in runs: the font's advance is fitted to the cell,
// so a run lands on the grid. Other characters may come from a fallback font
// of another width and are drawn cell by cell.
bool joinsRun(const TerminalCell& cell)
{
    // A second character in the cell, such as a combining mark, keeps it out of a run.
    return cell.width == 1 && cell.chars[1] == 0 && cell.chars[0] >= U' ' && cell.chars[0] < 0x7f;
}

} // namespace

// The mask keeps the index to the entries that prepareFonts fills.
const QFont& TerminalView::fontFor(uint8_t attributes) const
{
    return m_fonts[attributes & kFontAttributes];
}

// Builds one font for each mix of the font attributes, indexed by the bits themselves; indexes
// with other bits are skipped. Must run again whenever the font or the cell width changes.
void TerminalView::prepareFonts()
{
    for (uint8_t attributes = 0; attributes < m_fonts.size(); ++attributes) {
        if ((attributes & kFontAttributes) != attributes)
            continue;
        QFont font = m_font;
        font.setBold(attributes & TerminalCell::bold);
        font.setItalic(attributes & TerminalCell::italic);
        font.setUnderline(attributes & TerminalCell::underline);
        font.setStrikeOut(attributes & TerminalCell::strike);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
        // Makes up the difference between the real advance and the whole-pixel cell. With an
        // advance of 8.4 and a cell of 8 the spacing is -0.4, so ten characters take 80 pixels and
        // not 84.
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_cellWidth - advance);
        m_fonts[attributes] = font;
    }
}

// The order matters: bold brightening picks the foreground, reverse then swaps the result, and
// selection overrides both, so selected text looks the same whatever its own colours.
TerminalView::CellColors TerminalView::colorsOf(const TerminalCell& cell, int row, int column) const
{
    CellColors colors{resolve(cell.foreground, true), resolve(cell.background, false)};
    // Bold turns the eight dark colours into their bright partners, so index 1 becomes 9. RGB,
    // default and already bright colours stay.
    if (cell.has(TerminalCell::bold) && cell.foreground.kind == TerminalCellColor::indexed && cell.foreground.red < 8)
        colors.foreground = m_palette[cell.foreground.red + 8u];
    if (cell.has(TerminalCell::reverse))
        std::swap(colors.foreground, colors.background);
    if (isSelected(row, column)) {
        colors.background = palette().color(QPalette::Highlight);
        colors.foreground = palette().color(QPalette::HighlightedText);
    }
    return colors;
}

// Paints one line from left to right, joining neighbours that look alike into one drawText call.
// screenRow gives the place on the widget; row gives the line in the emulator and is negative in
// the scrollback.
void TerminalView::paintRow(QPainter& painter, int screenRow, int row) const
{
    const TerminalEmulator& emulator = m_session.emulator();
    const int top = screenRow * m_cellHeight;
    const int columns = emulator.columns();
    QString run;
    for (int column = 0; column < columns;) {
        const TerminalCell cell = emulator.cell(row, column);
        // A cell of no width has nothing to draw. The one after a wide character is normally not
        // even reached: a width of 2 at column 4 continues at column 6.
        if (cell.width == 0) {
            ++column;
            continue;
        }
        const CellColors colors = colorsOf(cell, row, column);
        const uint8_t attributes = cell.attributes & kFontAttributes;
        int end = column + std::max<int>(1, cell.width);
        run.clear();
        if (joinsRun(cell)) {
            run.append(QChar(char16_t(cell.chars[0])));
            for (; end < columns; ++end) {
                const TerminalCell next = emulator.cell(row, end);
                // Comparing the final colours also ends a run at the edge of the selection.
                if (!joinsRun(next) || (next.attributes & kFontAttributes) != attributes
                    || colorsOf(next, row, end) != colors)
                    break;
                run.append(QChar(char16_t(next.chars[0])));
            }
        } else if (cell.chars[0] != 0) {
            // The characters in a cell end at the first zero or when the cell is full.
            int count = 0;
            while (count < TerminalCell::maxChars && cell.chars[count] != 0)
                ++count;
            run = QString::fromUcs4(cell.chars, count);
        }
        const QRect box(column * m_cellWidth, top, (end - column) * m_cellWidth, m_cellHeight);
        // paintEvent has already filled the default background.
        if (colors.background != m_background)
            painter.fillRect(box, colors.background);
        if (std::any_of(run.cbegin(), run.cend(), [](QChar character) { return character != u' '; })) {
            painter.setFont(fontFor(attributes));
            painter.setPen(colors.foreground);
            // drawText takes the baseline, which lies m_ascent below the top of the row.
            painter.drawText(QPoint(box.left(), top + m_ascent), run);
        }
        column = end;
    }
}

void TerminalView::paintCursor(QPainter& painter) const
{
    const TerminalEmulator::Position cursor = m_session.emulator().cursor();
    const QRect cell(cursor.column * m_cellWidth, cursor.row * m_cellHeight, m_cellWidth, m_cellHeight);
    // Without the focus the caret is a hollow frame that does not blink.
    if (!hasFocus()) {
        painter.setPen(m_caret);
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to stay within the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        return;
    }
    if (isBlinking(m_cursorStyle) && !m_blinkOn)
        return;
    switch (m_cursorStyle) {
    case TerminalCursorStyle::blinkBlock:
    case TerminalCursorStyle::steadyBlock: {
        painter.fillRect(cell, m_caret);
        // The block has covered the character, so it is drawn again in the background colour to
        // stay readable.
        const TerminalCell under = m_session.emulator().cell(cursor.row, cursor.column);
        if (under.chars[0] != 0) {
            painter.setFont(fontFor(under.attributes));
            painter.setPen(m_background);
            painter.drawText(QPoint(cell.left(), cell.top() + m_ascent), QString::fromUcs4(under.chars, 1));
        }
        break;
    }
    case TerminalCursorStyle::blinkUnderline:
    case TerminalCursorStyle::steadyUnderline:
        // bottom() is the last pixel row inside the cell, so this fills the last two: rows 14 and
        // 15 of a cell 16 high.
        painter.fillRect(QRect(cell.left(), cell.bottom() - 1, cell.width(), 2), m_caret);
        break;
    case TerminalCursorStyle::blinkBar:
    case TerminalCursorStyle::steadyBar:
        painter.fillRect(QRect(cell.left(), cell.top(), 2, cell.height()), m_caret);
        break;
    }
}

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGridSize();
}

// --- keys ---

bool TerminalView::takesShortcutOverride(const QKeyEvent& event)
{
    // These chords are left to the window's shortcuts, and keyPressEvent ignores them for the same
    // reason. The two lists have to stay in step.
    if (isHideChord(event) || isFontChord(event))
        return false;
    const Qt::KeyboardModifiers modifiers = relevantModifiers(event);
    if (modifiers & Qt::MetaModifier)
        return false;
    return event.key() != Qt::Key_unknown;
}

bool TerminalView::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key as a normal key press and not trigger a
    // shortcut, so Ctrl combinations reach the program in the terminal.
    if (event->type() == QEvent::ShortcutOverride && takesShortcutOverride(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// Refusing to move the focus lets Tab and Shift+Tab arrive in keyPressEvent.
bool TerminalView::focusNextPrevChild(bool)
{
    return false;
}

// The view's own keys come first, then those left to the window, and the rest goes to the
// emulator. An ignored event passes on to the parent widget.
void TerminalView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = relevantModifiers(*event);
    const int key = event->key();
    const Qt::KeyboardModifiers copyPaste = Qt::ControlModifier | Qt::ShiftModifier;
    if (modifiers == copyPaste && key == Qt::Key_C) {
        copy();
        return;
    }
    if ((modifiers == copyPaste && key == Qt::Key_V) || (modifiers == Qt::ShiftModifier && key == Qt::Key_Insert)) {
        paste();
        return;
    }
    if (modifiers == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // One line of the old page stays in sight: with 24 rows a page is 23 lines.
        const int page = std::max(1, m_session.emulator().rows() - 1);
        scrollLines(key == Qt::Key_PageUp ? page : -page);
        return;
    }
    if (isHideChord(*event) || isFontChord(*event) || (modifiers & Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    if (!m_session.emulator().sendKey(key, modifiers, event->text())) {
        event->ignore();
        return;
    }
    // A key the emulator took drops the selection and returns to the live screen, where its effect
    // shows. An unused key leaves both alone.
    m_selection.reset();
    m_scrollOffset = 0;
    restartBlink();
}

// --- selection, copy and paste ---

TerminalEmulator::Position TerminalView::cellAt(const QPoint& point) const
{
    // The scroll offset turns a screen row into an emulator row: the top row at offset 3 is row
    // -3. Clamping lets a drag beyond the widget select up to the nearest edge cell.
    const TerminalEmulator& emulator = m_session.emulator();
    const int row = std::clamp(point.y() / m_cellHeight, 0, emulator.rows() - 1) - m_scrollOffset;
    const int column = std::clamp(point.x() / m_cellWidth, 0, emulator.columns() - 1);
    return {row, column};
}

// Both ends are included, and the selection follows the text rather than a rectangle: pairs
// compare by row first, then column. A drag upwards from (5, 10) to (3, 2) is swapped to run from
// (3, 2) to (5, 10).
bool TerminalView::isSelected(int row, int column) const
{
    if (!m_selection)
        return false;
    auto from = std::pair(m_selection->anchor.row, m_selection->anchor.column);
    auto to = std::pair(m_selection->end.row, m_selection->end.column);
    if (to < from)
        std::swap(from, to);
    const auto here = std::pair(row, column);
    return from <= here && here <= to;
}

// Like cellAt but without the scroll offset, for mouse reports, which count from the top of the
// visible screen.
TerminalEmulator::Position TerminalView::screenCellAt(const QPoint& point) const
{
    const TerminalEmulator& emulator = m_session.emulator();
    return {std::clamp(point.y() / m_cellHeight, 0, emulator.rows() - 1),
            std::clamp(point.x() / m_cellWidth, 0, emulator.columns() - 1)};
}

// Shift and Alt drags select even while the program takes the mouse.
bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    return m_session.emulator().wantsMouse() && !(modifiers & (Qt::ShiftModifier | Qt::AltModifier));
}

// 0 marks a button that is not reported.
int TerminalView::reportedButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
    }
}

// Returns true when the program got the event and the view must leave it alone. While a selection
// is being dragged it returns false, so releasing Shift before the button cannot send the program
// a release without its press.
bool TerminalView::reportButton(QMouseEvent* event, bool pressed)
{
    const int button = reportedButton(event->button());
    if (m_selecting || button == 0 || !reportsMouse(event->modifiers()))
        return false;
    m_session.emulator().mouseButton(screenCellAt(event->position().toPoint()), button, pressed, event->modifiers());
    return true;
}

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    // Taken before the press is reported, so a click gives the view the focus in either case.
    setFocus(Qt::MouseFocusReason);
    if (reportButton(event, true))
        return;
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const TerminalEmulator::Position position = cellAt(event->position().toPoint());
    m_selection.reset();
    // Starts as a single cell; the release drops it if the mouse has not reached another one.
    m_selection = Selection{position, position};
    m_selecting = true;
    update();
}

// Without a drag, moves go to a program that takes the mouse; during a drag they extend the
// selection instead.
void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting && reportsMouse(event->modifiers())) {
        m_session.emulator().mouseMove(screenCellAt(event->position().toPoint()), event->modifiers());
        return;
    }
    if (!m_selecting || !m_selection)
        return;
    m_selection->end = cellAt(event->position().toPoint());
    update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    if (reportButton(event, false))
        return;
    if (!m_selecting)
        return;
    m_selecting = false;
    // A plain click therefore clears the selection.
    if (m_selection && m_selection->anchor == m_selection->end)
        m_selection.reset();
    mouseMoveEvent(event);
    update();
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (reportsMouse(event->modifiers())) {
        // One report per notch; a touchpad's small steps add up to one.
        m_wheelRemainder += event->angleDelta().y();
        const TerminalEmulator::Position at = screenCellAt(event->position().toPoint());
        // Up is button 4 and down is button 5. Three steps of 50 make 150, which sends one report
        // and keeps 30 for the next event.
        for (; m_wheelRemainder >= kWheelNotch; m_wheelRemainder -= kWheelNotch)
            m_session.emulator().mouseButton(at, 4, true, event->modifiers());
        for (; m_wheelRemainder <= -kWheelNotch; m_wheelRemainder += kWheelNotch)
            m_session.emulator().mouseButton(at, 5, true, event->modifiers());
        return;
    }
    // A notch of 120 scrolls 3 lines; turning the wheel up goes back into the scrollback.
    const int lines = event->angleDelta().y() / 40;
    if (lines != 0)
        scrollLines(lines);
    event->accept();
}

QString TerminalView::selectedText() const
{
    if (!m_selection)
        return {};
    return m_session.emulator().text(m_selection->anchor, m_selection->end);
}

void TerminalView::selectAll()
{
    const TerminalEmulator& emulator = m_session.emulator();
    // From the oldest scrollback line to the last cell of the screen: with 100 lines and 24 rows,
    // from row -100 to row 23.
    m_selection = Selection{{-emulator.scrollbackSize(), 0}, {emulator.rows() - 1, emulator.columns() - 1}};
    update();
}

// Without a selection the clipboard keeps what it has.
void TerminalView::copy()
{
    if (m_selection)
        QApplication::clipboard()->setText(selectedText());
}

void TerminalView::paste()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Returns to the live screen, where the pasted text shows. An empty clipboard does not move
    // the view.
    m_scrollOffset = 0;
    m_session.emulator().paste(text);
}

// Gaining or losing the focus changes both the caret's shape and whether it blinks, so each
// handler restarts the blink, which also repaints.
void TerminalView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    restartBlink();
}

void TerminalView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    restartBlink();
}
