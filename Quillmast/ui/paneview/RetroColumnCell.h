#pragma once

#include <QRectF>

class FileItem;
class QFont;
class QPainter;
class Theme;

// One cell of the retro multi-column view: a small icon when the theme
// shows icons, and the name coloured by kind. A selected row is a filled
// bar, the cursor row an outline: the theme's selection colour in a retro
// theme, the list's cursor colour in the others. Retro themes cut a name that does not fit
// to whole character cells and mark the cut with "..".
namespace RetroColumnCell {

inline constexpr double iconSide = 16;

void paint(QPainter& painter, const QRectF& cell, const FileItem& item, const Theme& theme, const QFont& font,
           bool isSelected, bool isCursor);

// The name as the cell shows it in width.
QString shownName(const FileItem& item, const Theme& theme, const QFont& font, double width);

}  // namespace RetroColumnCell
