/*
 * Draws the visible part of a ViewerRows source and handles scrolling, selection and copying over
 * it. Positions are anchors, which may or may not be row numbers; m_top is the anchor at the top
 * of the view, and the vertical scroll bar is a scaled mirror of it. When the source cannot answer
 * yet, a move waits in m_pendingMove or m_pendingEnd, and the source's changed signal retries it
 * and repaints. Painting records its rows in m_shown, from which mouse points are turned into
 * positions.
 */
#include "Quillmast/ui/viewer/ViewerRowView.h"

#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/ui/theme/SystemColors.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr int margin = 4;

QColor colorOf(SyntaxColor color)
{
    switch (color) {
    case SyntaxColor::keyword: return systemColor(SystemColor::systemPurple);
    case SyntaxColor::string: return systemColor(SystemColor::systemRed);
    case SyntaxColor::comment: return systemColor(SystemColor::systemGreen);
    case SyntaxColor::number: return systemColor(SystemColor::systemBlue);
    case SyntaxColor::type: return systemColor(SystemColor::systemTeal);
    case SyntaxColor::function: return systemColor(SystemColor::systemOrange);
    case SyntaxColor::preprocessor: return systemColor(SystemColor::systemBrown);
    }
    return systemColor(SystemColor::label);
}

}  // namespace

ViewerRowView::ViewerRowView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    font.setWeight(QFont::Normal);
    // Columns sit a whole number of pixels apart; glyphs advance by exactly
    // that, so a coloured run starts where the text before it ends.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    // An advance of 7.2 pixels gets 0.8 of extra spacing, which makes 8.
    font.setLetterSpacing(QFont::AbsoluteSpacing, std::ceil(advance) - advance);
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
}

ViewerRowView::~ViewerRowView() = default;

void ViewerRowView::setRows(std::shared_ptr<ViewerRows> rows)
{
    // Without this the old source, if something else still holds it, could go on triggering
    // retries against the new one.
    if (m_rows)
        disconnect(m_rows.get(), nullptr, this, nullptr);
    m_rows = std::move(rows);
    m_message.clear();
    // The top, hit, selection and waiting moves all refer to the old source's anchors, so none may
    // survive the switch.
    m_top = 0;
    m_shown.clear();
    m_widest = 0;
    m_hit.reset();
    m_selectionStart.reset();
    m_selectionEnd.reset();
    m_pendingMove = 0;
    m_pendingEnd = false;
    if (m_rows)
        connect(m_rows.get(), &ViewerRows::changed, this, [this] {
            retryPending();
            viewport()->update();
        });
    updateScrollBars();
    viewport()->update();
}

void ViewerRowView::setMessage(const QString& message)
{
    m_message = message;
    viewport()->update();
}

int ViewerRowView::visibleRowCount() const
{
    // Partly visible rows do not count: 100 pixels at 16 a row give 6. At least 1 is returned, so
    // paging still moves in a tiny window.
    return std::max(1, viewport()->height() / fontMetrics().lineSpacing());
}

qint64 ViewerRowView::scrollScale() const
{
    const qint64 end = m_rows ? m_rows->anchorEnd() : 0;
    // Scroll bars hold an int while anchors are 64-bit. Below 2^30 the scale is 1; an end of 5 x
    // 2^30 gives 6, which brings the range down to about 895 million.
    return std::max<qint64>(1, end / (1 << 30) + 1);
}

void ViewerRowView::updateScrollBars()
{
    // Changing a bar calls scrollContentsBy, which would write the rounded bar value back into
    // m_top. At scale 6, a top of 100 becomes bar value 16 and would return as 96.
    m_settingScrollBar = true;
    const qint64 end = m_rows && m_message.isEmpty() ? m_rows->anchorEnd() : 0;
    // With row anchors the last top leaves a full screen: 100 rows with 20 visible stop at 80.
    // Otherwise the number of anchors on a screen is unknown, so the range runs to the last
    // anchor.
    const qint64 last = m_rows && m_rows->anchorsAreRows() ? end - visibleRowCount() : end - 1;
    verticalScrollBar()->setRange(0, int(std::max<qint64>(0, last) / scrollScale()));
    verticalScrollBar()->setPageStep(m_rows && m_rows->anchorsAreRows() ? visibleRowCount() : 1);
    verticalScrollBar()->setValue(int(m_top / scrollScale()));
    // A widest row of 1000 pixels in a 600 pixel viewport scrolls by up to 408, both margins
    // included.
    horizontalScrollBar()->setRange(
        0, int(std::clamp<qint64>(m_widest + 2 * margin - viewport()->width(), 0, 1 << 30)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    m_settingScrollBar = false;
}

void ViewerRowView::scrollContentsBy(int, int)
{
    // Reached with the flag clear when the user moves a bar; the value is scaled back up to an
    // anchor.
    if (!m_settingScrollBar)
        m_top = qint64(verticalScrollBar()->value()) * scrollScale();
    viewport()->update();
}

void ViewerRowView::setTop(qint64 anchor)
{
    const qint64 end = m_rows ? m_rows->anchorEnd() : 0;
    m_top = std::clamp<qint64>(anchor, 0, std::max<qint64>(0, end - 1));
    updateScrollBars();
    viewport()->update();
}

void ViewerRowView::scrollToAnchor(qint64 anchor)
{
    // A jump cancels waiting moves; otherwise the next changed signal would shift the view away
    // from the new place.
    m_pendingMove = 0;
    m_pendingEnd = false;
    setTop(anchor);
}

void ViewerRowView::scrollToStart()
{
    scrollToAnchor(0);
}

void ViewerRowView::scrollToEnd()
{
    if (!m_rows)
        return;
    m_pendingMove = 0;
    // Row anchors allow the last screen to be computed directly; other anchors need the walk back
    // in retryPending.
    if (m_rows->anchorsAreRows()) {
        setTop(m_rows->anchorEnd() - visibleRowCount());
        return;
    }
    m_pendingEnd = true;
    retryPending();
}

void ViewerRowView::retryPending()
{
    if (!m_rows)
        return;
    if (m_pendingEnd) {
        // The last screen: rows back from the end, once their pages came.
        qint64 anchor = m_rows->anchorEnd();
        for (int i = 0; i < visibleRowCount(); ++i) {
            const std::optional<qint64> before = m_rows->rowBefore(anchor);
            // m_pendingEnd stays set, so the next changed signal starts the walk again from the
            // end.
            if (!before)
                return;
            anchor = *before;
        }
        m_pendingEnd = false;
        setTop(anchor);
        return;
    }
    if (m_pendingMove != 0) {
        // Cleared before the call, because moveBy stores a new remainder when it is held up again.
        const int rows = std::exchange(m_pendingMove, 0);
        moveBy(rows);
    }
}

void ViewerRowView::moveBy(int rows)
{
    if (!m_rows)
        return;
    qint64 anchor = m_top;
    int left = rows;
    // Going up, progress is kept. If a move of -10 finds four rows and then has to wait, m_top
    // ends four rows higher and -6 stays pending.
    while (left < 0) {
        const std::optional<qint64> before = m_rows->rowBefore(anchor);
        if (!before) {
            m_top = anchor;
            m_pendingMove = left;
            return;
        }
        anchor = *before;
        ++left;
    }
    if (left > 0) {
        // Going down asks for the step plus a screen. With 20 rows visible, a step of 3 requests
        // 23; if all come, the top moves by 3, if just 21 come it moves by 1, and with 20 or fewer
        // it stays. A missing answer leaves m_top alone and keeps the whole step pending.
        const std::optional<QList<ViewerRow>> below = m_rows->rows(anchor, left + visibleRowCount());
        if (!below) {
            m_pendingMove = left;
            return;
        }
        // Never past the last screen.
        const qsizetype keep = std::max<qsizetype>(0, below->size() - visibleRowCount());
        if (keep > 0)
            anchor = (*below)[std::min<qsizetype>(left, keep)].anchor;
    }
    setTop(anchor);
}

void ViewerRowView::showHit(const ViewerHit& hit)
{
    m_hit = hit;
    scrollToAnchor(hit.position.anchor);
    // columnX subtracts the scroll offset, so adding it back gives a position that does not depend
    // on scrolling. A hit at 2000 in a 600 pixel viewport scrolls to 1800, a third of the width
    // from the left edge.
    const int x = columnX(hit.position.column) + horizontalScrollBar()->value();
    if (x < horizontalScrollBar()->value()
        || x > horizontalScrollBar()->value() + viewport()->width() - margin)
        horizontalScrollBar()->setValue(std::max(0, x - viewport()->width() / 3));
}

void ViewerRowView::setSelection(ViewerPosition from, ViewerPosition to)
{
    m_selectionStart = from;
    m_selectionEnd = to;
    viewport()->update();
}

void ViewerRowView::copySelection()
{
    if (!m_rows || !hasSelection())
        return;
    copy(m_rows, *m_selectionStart, *m_selectionEnd);
}

QCoro::Task<> ViewerRowView::copy(std::shared_ptr<ViewerRows> rows, ViewerPosition from, ViewerPosition to)
{
    // The task shares ownership of the rows, so the text can still be read after setRows installs
    // another source. The view itself is merely watched and may be gone when the text arrives.
    QPointer<ViewerRowView> self(this);
    auto reading = onPreviewPool([rows, from, to] { return rows->textBetween(from, to); });
    const QString text = co_await reading;
    if (!self)
        co_return;
    QApplication::clipboard()->setText(text);
    Q_EMIT copied(text);
}

int ViewerRowView::charWidth() const
{
    // Callers divide by this, so it must not be zero.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int ViewerRowView::columnX(qsizetype column) const
{
    // The cap on the column keeps the product within an int: 2^26 columns of 8 pixels come to
    // about 537 million.
    return margin - horizontalScrollBar()->value() + int(std::min<qsizetype>(column, 1 << 26)) * charWidth();
}

void ViewerRowView::paintSelection(QPainter& painter, const ViewerRow& row, int y)
{
    if (!hasSelection())
        return;
    // Dragging upwards leaves the end before the start, so the two are put in order here.
    const ViewerPosition start = std::min(*m_selectionStart, *m_selectionEnd);
    const ViewerPosition end = std::max(*m_selectionStart, *m_selectionEnd);
    if (row.anchor < start.anchor || row.anchor > end.anchor)
        return;
    // The first row begins at the start column and the last stops at the end column; rows between
    // are covered whole. Their size + 1 lies past the text, which makes the highlight run to the
    // viewport's right edge.
    const qsizetype from = row.anchor == start.anchor ? start.column : 0;
    const qsizetype to = row.anchor == end.anchor ? end.column : row.text.size() + 1;
    const int left = std::max(0, columnX(from));
    const int right = to > row.text.size() ? viewport()->width() : std::min(viewport()->width(), columnX(to));
    painter.fillRect(QRect(left, y, right - left, fontMetrics().lineSpacing()),
                     palette().color(QPalette::Active, QPalette::Highlight).lighter(150));
}

void ViewerRowView::paintRow(QPainter& painter, const ViewerRow& row, int y)
{
    paintSelection(painter, row, y);
    if (m_hit && m_hit->position.anchor == row.anchor) {
        const int left = columnX(m_hit->position.column);
        painter.fillRect(QRect(left, y, columnX(m_hit->position.column + m_hit->length) - left,
                               fontMetrics().lineSpacing()),
                         systemColor(SystemColor::systemYellow));
    }
    // Only the columns in view are drawn, so a line of millions of
    // characters costs what a short one does.
    const qsizetype first = std::max(0, horizontalScrollBar()->value() / charWidth() - 1);
    // The spare columns cover characters cut at either edge. Scrolled by 800 pixels with 8 pixel
    // characters and a 600 pixel viewport, columns 99 up to 177 are drawn.
    const qsizetype last
        = std::min<qsizetype>(row.text.size(), first + viewport()->width() / charWidth() + 3);
    const QColor base = palette().color(QPalette::Text);
    const int baseline = y + fontMetrics().ascent();
    qsizetype at = first;
    // Draws from at up to end and moves at forward, so runs have to arrive in ascending order. A
    // run at 4 of length 3 yields 0 to 4 in the base colour, then 4 to 7 in its own. An end at or
    // before at draws nothing.
    const auto draw = [&](qsizetype end, const QColor& color) {
        end = std::min(end, last);
        if (end <= at)
            return;
        painter.setPen(color);
        painter.drawText(columnX(at), baseline, row.text.mid(at, end - at));
        at = end;
    };
    for (const ColourRun& run : row.runs) {
        if (run.start + run.length <= first)
            continue;
        draw(run.start, base);
        draw(run.start + run.length, colorOf(run.color));
    }
    draw(row.text.size(), base);
    // Width is learned from painted rows, so the horizontal range can grow as the reader scrolls.
    m_widest = std::max<qint64>(m_widest, qint64(row.text.size()) * charWidth());
}

void ViewerRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    painter.setFont(font());
    if (!m_message.isEmpty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(margin, fontMetrics().ascent(), m_message);
        return;
    }
    if (!m_rows)
        return;
    // The extra row fills the strip below the last whole one.
    const std::optional<QList<ViewerRow>> rows = m_rows->rows(m_top, visibleRowCount() + 1);
    // Pages still on their way: the rows draw when they came.
    if (!rows)
        return;
    m_shown = *rows;
    // A dragged scroll bar can name any anchor, so m_top takes the one the source gave its first
    // row, and later moves count from there.
    if (!m_shown.isEmpty())
        m_top = m_shown.first().anchor;
    const qint64 widest = m_widest;
    int y = 0;
    for (const ViewerRow& row : m_shown) {
        paintRow(painter, row, y);
        y += fontMetrics().lineSpacing();
    }
    // Repainting rows that are no wider leaves the bars alone.
    if (m_widest != widest)
        updateScrollBars();
    Q_EMIT rowsShown();
}

std::optional<ViewerPosition> ViewerRowView::positionAt(const QPoint& point) const
{
    if (m_shown.isEmpty())
        return std::nullopt;
    // Points above or below the rows fall on the first or last one shown.
    const qsizetype index
        = std::clamp<qsizetype>(point.y() / fontMetrics().lineSpacing(), 0, m_shown.size() - 1);
    const ViewerRow& row = m_shown[index];
    // Half a character is added to round to the nearest gap between characters: at 8 pixels each,
    // a click 11 pixels into the text gives column 1 and one at 13 gives column 2.
    const qsizetype column = (point.x() - columnX(0) + charWidth() / 2) / charWidth();
    return ViewerPosition{row.anchor, std::clamp<qsizetype>(column, 0, row.text.size())};
}

void ViewerRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // With no rows painted this is empty, and mouseMoveEvent then ignores the drag.
    m_selectionStart = positionAt(event->position().toPoint());
    m_selectionEnd = m_selectionStart;
    viewport()->update();
}

void ViewerRowView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_selectionStart)
        return;
    const QPoint point = event->position().toPoint();
    // Each move event outside the viewport scrolls one row, so a selection can extend past the
    // screen.
    if (point.y() < 0)
        moveBy(-1);
    else if (point.y() > viewport()->height())
        moveBy(1);
    if (const std::optional<ViewerPosition> position = positionAt(point))
        m_selectionEnd = position;
    viewport()->update();
}

void ViewerRowView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch of 120 gives three rows. Turning the wheel up is positive, hence the
    // minus sign in the move.
    const int steps = event->angleDelta().y() / 40;
    if (steps != 0)
        moveBy(-steps);
    const int sideways = event->angleDelta().x();
    if (sideways != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - sideways);
    event->accept();
}

void ViewerRowView::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: moveBy(-1); return;
    case Qt::Key_Down: moveBy(1); return;
    case Qt::Key_PageUp: moveBy(-visibleRowCount()); return;
    case Qt::Key_PageDown: moveBy(visibleRowCount()); return;
    case Qt::Key_Home:
        if (control)
            scrollToStart();
        else
            horizontalScrollBar()->setValue(0);
        return;
    case Qt::Key_End:
        if (control)
            scrollToEnd();
        return;
    case Qt::Key_Left:
        horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                        - fontMetrics().averageCharWidth() * 4);
        return;
    case Qt::Key_Right:
        horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                        + fontMetrics().averageCharWidth() * 4);
        return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void ViewerRowView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Both ranges depend on the viewport's size, so they are worked out again.
    updateScrollBars();
}
