#pragma once

#include <QString>

// The line-drawing characters of a text-mode frame, single and double, and
// the horizontal lines of such a frame.
namespace BoxDrawing {

inline const QString topLeft = QStringLiteral("\u250C");
inline const QString topRight = QStringLiteral("\u2510");
inline const QString bottomLeft = QStringLiteral("\u2514");
inline const QString bottomRight = QStringLiteral("\u2518");
inline const QString horizontal = QStringLiteral("\u2500");
inline const QString vertical = QStringLiteral("\u2502");
inline const QString leftT = QStringLiteral("\u251C");
inline const QString rightT = QStringLiteral("\u2524");
inline const QString topT = QStringLiteral("\u252C");
inline const QString bottomT = QStringLiteral("\u2534");
inline const QString cross = QStringLiteral("\u253C");
inline const QString doubleTopLeft = QStringLiteral("\u2554");
inline const QString doubleTopRight = QStringLiteral("\u2557");
inline const QString doubleBottomLeft = QStringLiteral("\u255A");
inline const QString doubleBottomRight = QStringLiteral("\u255D");
inline const QString doubleHorizontal = QStringLiteral("\u2550");
inline const QString doubleVertical = QStringLiteral("\u2551");

// width copies of the single or double horizontal line; empty below 1.
QString horizontalLine(int width, bool double_);

// The top line of a frame, width characters as the user counts them
// (graphemes), with " title " centred in it; an odd fill puts the extra
// line on the right. A width too small for the title and its corners gives
// no fill on either side.
QString titledTop(const QString& title, int width, bool double_);

// The number of characters a user sees in the text.
int graphemeCount(const QString& text);

}  // namespace BoxDrawing
