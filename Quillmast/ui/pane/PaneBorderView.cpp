/*
 * Draws a pane's border and frame from stored widths and colours. showActivity() decides between
 * them and sets both each time, so a theme change leaves no remains of the other kind. The setters
 * store their values and call update(), and paintEvent() draws later from what is stored then.
 */
#include "Quillmast/ui/pane/PaneBorderView.h"

#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"

#include <QPainter>

namespace {

// Scales the alpha the colour already has: 0.5 with a factor of 0.45 gives 0.225.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

}  // namespace

PaneBorderView::PaneBorderView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Pixels that are not painted keep showing the pane below.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

int PaneBorderView::frameInset(const Theme& theme)
{
    // Two lines reach 5 pixels inwards and one reaches 1.5, so the insets leave 2 and 2.5 pixels
    // free before the content.
    switch (theme.paneFrameLineCount()) {
    case 2: return 7;
    case 1: return 4;
    default: return 0;
    }
}

void PaneBorderView::showActivity(bool active, bool focusElsewhere, const Theme& theme,
                                  const ListViewSettings& settings, bool adminModeOn)
{
    if (theme.paneFrameLineCount() >= 1) {
        setBorder(0, m_borderColor);
        // Orange needs both admin mode and the active pane; an inactive pane keeps the theme's
        // colour, dimmed.
        const QColor color
            = adminModeOn && active ? systemColor(SystemColor::systemOrange) : theme.borderColor();
        setFrame(!active || focusElsewhere ? withAlpha(color, 0.45) : color, theme.paneFrameLineCount());
        return;
    }
    setFrame(std::nullopt, theme.paneFrameLineCount());
    if (!active) {
        setBorder(0, m_borderColor);
        return;
    }
    QColor color;
    // Admin mode comes before the user's colour, so a chosen border colour cannot hide it.
    if (adminModeOn)
        color = systemColor(SystemColor::systemOrange);
    else if (const std::optional<QString> code = settings.activePaneBorderColor())
        color = ColorCodes::colorFromHex(*code);
    else
        color
            = theme.supportsRetroEffects() ? theme.selectionColor() : systemColor(SystemColor::controlAccent);
    setBorder(settings.activePaneBorderWidth(), focusElsewhere ? withAlpha(color, 0.35) : color);
}

void PaneBorderView::setBorder(double width, const QColor& color)
{
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void PaneBorderView::setFrame(std::optional<QColor> color, int lineCount)
{
    m_frameColor = std::move(color);
    m_lineCount = lineCount;
    update();
}

void PaneBorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    if (m_borderWidth > 0) {
        // The border lies inside the bounds, as a layer border does.
        const double half = m_borderWidth / 2;
        // A pen is centred on its path, hence the shift by half its width: a border of 3 runs
        // along 1.5 and covers 0 to 3. The miter join keeps the corners square.
        painter.setPen(QPen(m_borderColor, m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(bounds.adjusted(half, half, -half, -half));
    }
    if (!m_frameColor)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(*m_frameColor, 1.5));
    // At a pen width of 1.5 the outer line covers 0 to 1.5 and the inner one 3.5 to 5, with 2
    // pixels between them.
    painter.drawRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
    if (m_lineCount >= 2)
        painter.drawRect(bounds.adjusted(4.25, 4.25, -4.25, -4.25));
}
