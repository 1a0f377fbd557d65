/*
 * Paints a sidebar row from the model's data roles and keeps no state between calls. paint lets
 * the style draw the background, then takes a short path for section headings or a full one for
 * other rows. The full path works inwards from both ends of the cell, with the icon on the left
 * and the colour dot or eject button on the right, and fits the name and free space in between.
 * The outline tests clicks against ejectButtonRect as well, so a change there moves the drawn
 * button and its active area together.
 */
#include "Quillmast/ui/sidebar/SidebarRowDelegate.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/connections/ConnectionColorLabel.h"
#include "Quillmast/model/sidebar/SidebarIcons.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/ui/connect/ConnectionColorDot.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kIconSize = 16;
constexpr int kLabelGap = 6;
// Kept free at the right edge of the cell, and again between the label and a mark to its right.
constexpr int kTrailing = 4;
constexpr int kDotSize = 10;

QColor secondaryText(const QStyleOptionViewItem& option)
{
    QColor color = option.palette.color(QPalette::Text);
    // Derived from the palette's text colour, so it suits light and dark palettes alike.
    color.setAlphaF(0.55);
    return color;
}

QIcon fallbackIcon(const QString& symbol)
{
    // The first match wins, so the order counts: the drive test looks anywhere in the symbol and
    // comes before the folder test. An unknown symbol ends up as a network drive.
    QStyle* style = QApplication::style();
    if (symbol.startsWith(QStringLiteral("trash")) || symbol.startsWith(QStringLiteral("user-trash")))
        return style->standardIcon(QStyle::SP_TrashIcon);
    if (symbol.contains(QStringLiteral("drive")))
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    if (symbol == QStringLiteral("eject.fill"))
        return style->standardIcon(QStyle::SP_MediaStop);
    if (symbol == QStringLiteral("magnifyingglass"))
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    if (symbol.startsWith(QStringLiteral("folder")))
        return style->standardIcon(QStyle::SP_DirIcon);
    return style->standardIcon(QStyle::SP_DriveNetIcon);
}

}  // namespace

QRect SidebarRowDelegate::ejectButtonRect(const QRect& cell)
{
    constexpr int size = 18;
    // QRect::right() is the last pixel inside, hence the + 1. In a cell at (0, 0) of 200 by 24,
    // the button spans x 178 to 195 and y 3 to 20, leaving 4 pixels on the right and 3 above and
    // below.
    return QRect(cell.right() - kTrailing - size + 1, cell.center().y() - size / 2 + 1, size, size);
}

int SidebarRowDelegate::iconInset(const QModelIndex& index)
{
    return index.data(SidebarModel::isGroupedRole).toBool() ? 18 : 4;
}

QIcon SidebarRowDelegate::rowIcon(const QModelIndex& index)
{
    QString symbol = index.data(SidebarModel::iconNameRole).toString();
    // Replaced before the lookup because the fallback goes by the symbol too, and would turn an
    // empty one into a network drive.
    if (symbol.isEmpty())
        symbol = QStringLiteral("folder");
    return QIcon::fromTheme(SidebarIcons::themeIconName(symbol), fallbackIcon(symbol));
}

QString SidebarRowDelegate::shownName(const QModelIndex& index)
{
    return DisplayName::shown(index.data(Qt::DisplayRole).toString());
}

QPixmap SidebarRowDelegate::tagImage(const QColor& color, const QColor& outline)
{
    QPixmap image(14, 14);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a circle 10 pixels across and room for the outline's stroke.
    const QRectF oval = QRectF(image.rect()).adjusted(2, 2, -2, -2);
    if (color.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    } else {
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(oval);
    return image;
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // At 24 pixels the 18-pixel eject button still has 3 pixels above and below it.
    size.setHeight(std::max(size.height(), 24));
    return size;
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption has filled in the text and icon; they are removed so that the style draws
    // only the background and selection, and the code below does not paint over a second copy.
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect cell = option.rect;
    // Both ways out must restore, since the view goes on to paint other rows with this painter.
    painter->save();
    if (index.data(SidebarModel::isSectionRole).toBool()) {
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(selected ? text : secondaryText(option));
        painter->drawText(cell.adjusted(4, 0, -kTrailing, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    const int iconX = cell.left() + iconInset(index);
    const QRect iconRect(iconX, cell.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
    const QVariant tagColor = index.data(SidebarModel::tagColorRole);
    // A valid value marks the row as a tag even when its string is empty: that is a tag without a
    // colour, which becomes an invalid QColor and so an outline.
    if (tagColor.isValid()) {
        const QString code = tagColor.toString();
        painter->drawPixmap(iconRect.topLeft(),
                            tagImage(code.isEmpty() ? QColor() : QColor(code), secondaryText(option)));
    } else {
        rowIcon(index).paint(painter, iconRect);
    }

    // The last pixel the label may use. In a cell 200 wide it starts at 195; a colour dot,
    // starting at 183, pulls it back to 179, and an eject button, starting at 178, to 174.
    int right = cell.right() - kTrailing;
    const QString label = index.data(SidebarModel::colorLabelRole).toString();
    if (const std::optional<ConnectionColorLabel> colorLabel = connection_color_label::fromRaw(label)) {
        const QRect dot(cell.right() - 6 - kDotSize, cell.center().y() - kDotSize / 2 + 1, kDotSize,
                        kDotSize);
        painter->drawPixmap(dot.topLeft(), ConnectionColorDot::image(*colorLabel, kDotSize));
        right = dot.left() - kTrailing;
    }

    if (index.data(SidebarModel::isEjectableRole).toBool()) {
        const QRect button = ejectButtonRect(cell);
        const QIcon eject = QIcon::fromTheme(SidebarIcons::themeIconName(QStringLiteral("eject.fill")),
                                             fallbackIcon(QStringLiteral("eject.fill")));
        eject.paint(painter, button.adjusted(1, 1, -1, -1));
        right = button.left() - kTrailing;
    }

    QRect labelRect(iconRect.right() + 1 + kLabelGap, cell.top(), 0, cell.height());
    // setRight keeps the left edge and sets the width. With the icon at 4 to 19 the label starts
    // at 26, or at 40 inside a group.
    labelRect.setRight(right);
    QFont font = option.font;
    const bool header = index.data(SidebarModel::isGroupHeaderRole).toBool();
    if (header)
        font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    // The dimmed colour is made from the ordinary text colour, so a selected row uses the
    // highlighted text colour instead.
    painter->setPen(header && !selected ? secondaryText(option) : text);
    const QFontMetrics metrics(font);
    const QString name = shownName(index);
    const QString elided = metrics.elidedText(name, Qt::ElideRight, labelRect.width());
    painter->drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, elided);
    const QString freeSpace = index.data(SidebarModel::freeSpaceRole).toString();
    if (!freeSpace.isEmpty()) {
        // Measured on the elided name in its own font, so the free space follows what was really
        // drawn. It gets only the width the name leaves and is elided in turn.
        const int used = metrics.horizontalAdvance(elided + QStringLiteral("  "));
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.85);
        painter->setFont(small);
        painter->setPen(selected ? text : secondaryText(option));
        const QRect spaceRect = labelRect.adjusted(used, 0, 0, 0);
        painter->drawText(spaceRect, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(small).elidedText(freeSpace, Qt::ElideRight, spaceRect.width()));
    }
    painter->restore();
}
