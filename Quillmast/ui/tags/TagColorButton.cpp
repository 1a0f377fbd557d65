/*
 * Paints a tag's colour as a round button with a mark for its state. The state comes only through
 * setTriState(), which repaints; a click leaves it alone, so the owner must answer the click by
 * setting the new one.
 */
#include "Quillmast/ui/tags/TagColorButton.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSide = 22;
constexpr double kInset = 2;
// The marks span about a 9-point symbol, bold.
constexpr double kMarkHalf = 3.5;
constexpr double kMarkWidth = 2;

}  // namespace

TagColorButton::TagColorButton(const QString& tagName, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_tagName(tagName)
    , m_dotColor(color)
{
    setFixedSize(kSide, kSide);
    setToolTip(tagName);
    setAccessibleName(tagName);
    setCursor(Qt::PointingHandCursor);
}

void TagColorButton::setTriState(TagEditSession::Toggle state)
{
    m_triState = state;
    update();
}

QSize TagColorButton::sizeHint() const
{
    return {kSide, kSide};
}

void TagColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 22 wide button less 2 on each side leaves a circle 18 across, with room for the focus
    // ring: 20 across with a 1.5 pen reaches 21.5.
    const QRectF circle = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_dotColor);
    painter.drawEllipse(circle);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(-1, -1, 1, 1));
    }
    if (m_triState == TagEditSession::Toggle::off)
        return;
    const QPointF c = circle.center();
    QPainterPath mark;
    // With the centre at (11, 11) the check runs from (7.5, 11) down to about (9.8, 13.8) and up
    // to (14.5, 8.2), as y grows downwards. The minus spans the same 7.5 to 14.5.
    if (m_triState == TagEditSession::Toggle::on) {
        mark.moveTo(c.x() - kMarkHalf, c.y());
        mark.lineTo(c.x() - kMarkHalf / 3, c.y() + kMarkHalf * 0.8);
        mark.lineTo(c.x() + kMarkHalf, c.y() - kMarkHalf * 0.8);
    } else {
        mark.moveTo(c.x() - kMarkHalf, c.y());
        mark.lineTo(c.x() + kMarkHalf, c.y());
    }
    painter.setPen(QPen(Qt::white, kMarkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);
}
