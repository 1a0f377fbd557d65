#include "Quillmast/ui/palette/PaletteRowDelegate.h"

#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace {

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

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), 38};
}

void PaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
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
    const int textRight = area.right() - 12 - shortcutWidth - (shortcut.isEmpty() ? 0 : 8);
    const QFont titleFont = sized(theme->font(), 13);
    const QFont subtitleFont = sized(theme->font(), 11);
    const QRect title(textLeft, area.top() + 3, textRight - textLeft, QFontMetrics(titleFont).height());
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
