/*
 * Paints one cell of a column: first the selection fill or cursor outline, then the icon, then the
 * name in the space that is left. One role, worked out per cell, decides both the background and
 * the text colour. Whether the theme supports retro effects decides how a long name is cut and
 * which colour outlines the cursor.
 */
#include "Quillmast/ui/paneview/RetroColumnCell.h"

#include "Quillmast/model/columns/ListCellText.h"
#include "Quillmast/model/paneview/DosTruncation.h"
#include "Quillmast/model/paneview/RetroCellRole.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace RetroColumnCell {

namespace {

QColor textColor(RetroCellRole role, const Theme& theme)
{
    switch (role) {
    case RetroCellRole::selected: return theme.selectedTextColor();
    case RetroCellRole::directory: return theme.directoryColor();
    case RetroCellRole::executable: return theme.executableColor();
    case RetroCellRole::symlink: return theme.symlinkColor();
    // A cell has a single role, so one with the cursor role gets the plain text colour even for a
    // directory.
    case RetroCellRole::cursor:
    case RetroCellRole::plain: return theme.foregroundColor();
    }
    return theme.foregroundColor();
}

// Plain themes' selection colour is a fill, too faint for a thin outline on
// their background: the outline is the list's cursor colour, kept readable.
QColor cursorColor(const Theme& theme)
{
    if (theme.supportsRetroEffects())
        return theme.selectionColor();
    return ColorCodes::readable(FileTableView::plainCursorColor(true), theme.backgroundColor(), 3.0);
}

}  // namespace

QString shownName(const FileItem& item, const Theme& theme, const QFont& font, double width)
{
    const QString name = ListCellText::displayName(item);
    const QFontMetricsF metrics(font);
    if (!theme.supportsRetroEffects())
        return metrics.elidedText(name, Qt::ElideRight, width);
    // The room is counted in characters as wide as W, which fits a fixed-pitch font, where all
    // advances are equal.
    return DosTruncation::visibleText(
        name, DosTruncation::cellsIn(width, metrics.horizontalAdvance(QLatin1Char('W'))));
}

void paint(QPainter& painter, const QRectF& cell, const FileItem& item, const Theme& theme, const QFont& font,
           bool isSelected, bool isCursor)
{
    const RetroCellRole role = retroCellRole(item, isSelected, isCursor);
    painter.save();
    if (role == RetroCellRole::selected) {
        painter.fillRect(cell, theme.selectionColor());
    } else if (role == RetroCellRole::cursor) {
        painter.setPen(QPen(cursorColor(theme), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half the 1.5 pen width lies outside the path, so the inset of 0.75 keeps the outline
        // within the cell.
        painter.drawRect(cell.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    const QRectF icon(cell.left() + 2, cell.center().y() - iconSide / 2, iconSide, iconSide);
    // The icon's space stays reserved when the theme shows none, so names start at the same place
    // either way.
    if (theme.showsFileIcons())
        ListIcons::icon(item, theme.directoryColor()).paint(&painter, icon.toAlignedRect());
    // With a cell from 0 to 200 and an icon side of 16, the icon ends at 18 and the label runs
    // from 22 to 196, 174 wide. In a cell too narrow for both, the width stops at 0 instead of
    // going negative.
    const QRectF label(icon.right() + 4, cell.top(), std::max(0.0, cell.right() - 4 - icon.right() - 4),
                       cell.height());
    // Set after the fill and the icon, which lie outside the label; restore lifts the clip for the
    // next cell.
    painter.setClipRect(label);
    painter.setFont(font);
    painter.setPen(textColor(role, theme));
    painter.drawText(label, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                     shownName(item, theme, font, label.width()));
    painter.restore();
}

}  // namespace RetroColumnCell
