/*
 * Paints the first line of a label's text, shortened to the room there is, and keeps a busy
 * indicator beside it. Painting, isElided() and the indicator's position all go through
 * shownText(), so they agree on what is visible. A new text or width moves the indicator by
 * itself; after showing or hiding it, the caller has to call placeIndicator().
 */
#include "Quillmast/ui/connect/StatusLineLabel.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kIndicatorGap = 8;

}  // namespace

StatusLineLabel::StatusLineLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StatusLineLabel::setIndicator(QWidget* indicator)
{
    m_indicator = indicator;
    m_indicator->setParent(this);
    placeIndicator();
}

void StatusLineLabel::setLine(const QString& text)
{
    setText(text);
    placeIndicator();
}

bool StatusLineLabel::isElided() const
{
    return shownText() != text();
}

QSize StatusLineLabel::sizeHint() const
{
    // With no width of its own to ask for, the line gets its width from the Expanding policy set
    // in the constructor.
    return {0, QLabel::sizeHint().height()};
}

QSize StatusLineLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void StatusLineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter, shownText());
}

void StatusLineLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    placeIndicator();
}

QString StatusLineLabel::shownText() const
{
    // Room on both sides for the indicator keeps the text centred.
    const int room = std::max(0, contentsRect().width() - 2 * reserved());
    // Text after the first line feed is not drawn. With a 16 px indicator in a 300 px line, 24 px
    // are kept free on each side and 252 remain.
    return fontMetrics().elidedText(text().section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, room);
}

int StatusLineLabel::reserved() const
{
    // isHidden() rather than isVisible(), which is also false while the dialog itself is not on
    // screen yet.
    return m_indicator && !m_indicator->isHidden() ? m_indicator->width() + kIndicatorGap : 0;
}

void StatusLineLabel::placeIndicator()
{
    if (!m_indicator)
        return;
    const int textWidth = fontMetrics().horizontalAdvance(shownText());
    const QRect area = contentsRect();
    const int left = area.center().x() - textWidth / 2 - kIndicatorGap - m_indicator->width();
    // Never left of the contents area, even when the text leaves too little room.
    m_indicator->move(std::max(area.left(), left), area.center().y() - m_indicator->height() / 2);
}
