#include "Quillmast/ui/pane/CellTextLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace CellTextLinesFile {

// The painter's own line width for text that does not wrap.
constexpr qreal kUnboundedWidth = 0x01000000;

// The painter's own text call, which lays shown out anew.
void drawByPainter(QPainter& painter, const QRectF& rect, const QString& shown, Qt::Alignment horizontal)
{
    painter.drawText(rect, int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

// Characters the painter's text call replaces or breaks the line at, and
// trailing white space, whose width it counts differently.
bool needsPainterLayout(const QString& text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code == 0x9c || code == QChar::LineSeparator || code == QChar::ParagraphSeparator)
            return true;
    }
    return text.back().isSpace();
}

// Text widths are in 64ths of a pixel; a cell width between two of them is
// rounded by the elision, which is left to decide.
bool surelyFits(qreal textWidth, qreal cellWidth)
{
    return textWidth * 64 <= std::floor(cellWidth * 64);
}

}  // namespace CellTextLinesFile

void CellTextLines::draw(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment horizontal,
                         Qt::TextElideMode elide)
{
    using namespace CellTextLinesFile;
    if (text.isEmpty())
        return;
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (direction == Qt::RightToLeft || needsPainterLayout(text)) {
        drawByPainter(painter, rect, elided(text, painter.font(), elide, rect.width()), horizontal);
        return;
    }
    const QTextLine line = laidOut(text, painter.font(), direction).lineAt(0);
    if (elide == Qt::ElideNone || text.size() <= 1 || surelyFits(line.naturalTextWidth(), rect.width())) {
        drawLine(painter, rect, line, horizontal);
        return;
    }
    // The painter draws the elided text as it stands, so it is laid out as
    // any other text: once for all the rows that show it, as a column of
    // dates too narrow for them does.
    const QString& shown = elided(text, painter.font(), elide, rect.width());
    if (shown.isEmpty())
        return;
    if (needsPainterLayout(shown)) {
        drawByPainter(painter, rect, shown, horizontal);
        return;
    }
    drawLine(painter, rect, laidOut(shown, painter.font(), direction).lineAt(0), horizontal);
}

void CellTextLines::drawLine(QPainter& painter, const QRectF& rect, const QTextLine& line,
                             Qt::Alignment horizontal)
{
    const qreal width = line.naturalTextWidth();
    const qreal height = line.ascent() + line.descent();
    const qreal top = (rect.height() - height) / 2;
    const bool centred = horizontal & Qt::AlignHCenter;
    const QRectF bounds(rect.x() + (centred ? (rect.width() - width) / 2 : 0), rect.y() + top, width, height);
    const bool clips = !rect.contains(bounds);
    if (clips) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    const qreal left = centred ? (rect.width() - line.horizontalAdvance()) / 2 : 0;
    line.draw(&painter, QPointF(rect.x() + left, rect.y() + top));
    if (clips)
        painter.restore();
}

const QString& CellTextLines::elided(const QString& text, const QFont& font, Qt::TextElideMode elide,
                                     qreal width)
{
    QString& shown = m_elided[{text, font, elide, width}];
    if (shown.isNull())
        shown = QFontMetricsF(font).elidedText(text, elide, width);
    return shown;
}

const QTextLayout& CellTextLines::laidOut(const QString& text, const QFont& font,
                                          Qt::LayoutDirection direction)
{
    std::shared_ptr<const QTextLayout>& laid = m_laid[{text, font, direction}];
    if (laid)
        return *laid;
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(direction);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(CellTextLinesFile::kUnboundedWidth);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    laid = std::move(layout);
    return *laid;
}
