/*
 * Paints a horizontal list header in the current theme's colours, or leaves the sections to the
 * style when the theme lacks them. paintEvent() lets the base class draw the sections, which calls
 * paintSection() for each one in view, and then fills what is left on the right. Both ask the
 * ThemeManager at every paint, so no colour is kept here, and both apply the same opacity. The
 * arrow swap sits in initStyleOptionForIndex(), which style-drawn sections and sortArrow() share.
 */
#include "Quillmast/ui/pane/ThemedTableHeaderView.h"

#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QPainter>

ThemedTableHeaderView::ThemedTableHeaderView(const ThemeManager& themes, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_themes(themes)
{
}

void ThemedTableHeaderView::setContentOpacity(double opacity)
{
    m_contentOpacity = opacity;
    // A header is a scroll area and paints on its viewport, so that is the widget to refresh.
    viewport()->update();
}

QStyleOptionHeader::SortIndicator ThemedTableHeaderView::sortArrow(int logicalIndex) const
{
    // Fills the option in the order the base class does, general part first and then the section,
    // so the answer includes the swapped arrow.
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    return option.sortIndicator;
}

// Qt draws ascending as a down arrow, the Windows way; on this desktop an
// ascending column points up, as the other file managers show it.
void ThemedTableHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (option->sortIndicator == QStyleOptionHeader::SortDown)
        option->sortIndicator = QStyleOptionHeader::SortUp;
    else if (option->sortIndicator == QStyleOptionHeader::SortUp)
        option->sortIndicator = QStyleOptionHeader::SortDown;
}

void ThemedTableHeaderView::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    const std::optional<QColor> background = m_themes.currentTheme()->tableHeaderBackground();
    if (!background || count() == 0)
        return;
    // Takes the furthest right edge of all visible sections, because logical order need not be the
    // order on screen. Sections of 120 and 80 end at 200, so a viewport 300 wide gets a fill of
    // 100 from there.
    int right = 0;
    for (int section = 0; section < count(); ++section) {
        if (!isSectionHidden(section))
            right = std::max(right, sectionViewportPosition(section) + sectionSize(section));
    }
    if (right < viewport()->width()) {
        QPainter painter(viewport());
        painter.setOpacity(m_contentOpacity);
        painter.fillRect(QRect(right, 0, viewport()->width() - right, viewport()->height()), *background);
    }
}

void ThemedTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    const std::optional<QColor> background = theme->tableHeaderBackground();
    const std::optional<QColor> text = theme->tableHeaderTextColor();
    // The painter goes on to the next section, so opacity, font and pen must not leak out; both
    // ways out of this method restore it.
    painter->save();
    painter->setOpacity(m_contentOpacity);
    if (!background || !text) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        return;
    }
    painter->fillRect(rect, *background);
    painter->setFont(theme->headerFont());
    painter->setPen(ColorCodes::readable(*text, *background, 4.5));
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    // Just the horizontal part of the header's default alignment is used, and whatever is neither
    // centred nor right falls back to left.
    const Qt::Alignment alignment = defaultAlignment() & Qt::AlignHorizontal_Mask;
    const QRect textArea = rect.adjusted(4, 0, -4, 0);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment & Qt::AlignHCenter)
        horizontal = Qt::AlignHCenter;
    else if (alignment & Qt::AlignRight)
        horizontal = Qt::AlignRight;
    painter->drawText(textArea, int(horizontal | Qt::AlignVCenter), title);
    painter->restore();
}
