/*
 * Lays out and draws one list row from the data its index gives: the decoration icon at the left,
 * two lines of text stacked beside it and a key at the right edge. sizeHint and paint build their
 * fonts from the same point sizes and share titleTop, so the height reserved and the place of the
 * lines agree; a size changed in one alone could cut text off. The theme is fetched on each call
 * and nothing of it is cached here.
 */
#include "Quillmast/ui/palette/PaletteRowDelegate.h"

#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int rowHeight = 36;
constexpr int rowSpacing = 2;
constexpr int titleTop = 4;
constexpr qreal titlePoints = 13;
constexpr qreal subtitlePoints = 11;

QFont sized(QFont font, qreal points)
{
    font.setPointSizeF(points);
    return font;
}

QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

}  // namespace

PaletteRowDelegate::PaletteRowDelegate(ThemeManager& themes, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_themes(themes)
{
}

// A row's 36 points, its title 4 below the top and the 2 between rows, come
// out at 96 dpi shorter than the title's 13 points over the subtitle's 11:
// the lines with those margins decide where they need more.
QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    const int lines = QFontMetrics(sized(theme->font(), titlePoints)).height()
        + QFontMetrics(sized(theme->font(), subtitlePoints)).height();
    // With line heights of 21 and 18, 4 + 39 = 43 beats 36 and the row takes 45; with 16 and 14
    // the sum is 34, so 36 holds and the row takes 38.
    return {option.rect.width(), std::max(rowHeight, titleTop + lines) + rowSpacing};
}

void PaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    // The view hands the same painter to one row after another, so the pen, font and hint changes
    // are undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        QPainterPath selection;
        selection.addRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 4, 4);
        painter->fillPath(selection, theme->selectionColor());
    }
    const QRect area = option.rect;
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, QRect(area.left() + 12, area.center().y() - 12, 24, 24));

    const QString shortcut = index.data(shortcutRole).toString();
    const QFont shortcutFont = sized(theme->font(), 10);
    const int shortcutWidth
        = shortcut.isEmpty() ? 0 : std::min(100, QFontMetrics(shortcutFont).horizontalAdvance(shortcut));
    const int textLeft = area.left() + 46;
    // In a row whose left is 0 and right() is 567, a key 40 wide leaves text from 46 to 567 - 12 -
    // 40 - 8 = 507; without a key the gap of 8 goes too and the text ends at 555.
    const int textRight = area.right() - 12 - shortcutWidth - (shortcut.isEmpty() ? 0 : 8);
    const QFont titleFont = sized(theme->font(), titlePoints);
    const QFont subtitleFont = sized(theme->font(), subtitlePoints);
    const QRect title(textLeft, area.top() + titleTop, textRight - textLeft,
                      QFontMetrics(titleFont).height());
    const QRect subtitle(textLeft, title.bottom(), title.width(), QFontMetrics(subtitleFont).height());

    painter->setFont(titleFont);
    painter->setPen(theme->foregroundColor());
    painter->drawText(
        title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, title.width()));
    painter->setFont(subtitleFont);
    painter->setPen(faded(theme->foregroundColor(), 0.6));
    painter->drawText(
        subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(subtitleFont)
            .elidedText(index.data(subtitleRole).toString(), Qt::ElideMiddle, subtitle.width()));
    if (!shortcut.isEmpty()) {
        painter->setFont(shortcutFont);
        painter->setPen(faded(theme->selectedTextColor(), 0.8));
        painter->drawText(QRect(area.right() - 12 - shortcutWidth, area.top(), shortcutWidth, area.height()),
                          Qt::AlignRight | Qt::AlignVCenter, shortcut);
    }
    painter->restore();
}
