#pragma once

#include <QColor>

class QString;

// Colour codes as settings and custom themes store them, and text colours
// kept readable on their background.
namespace ColorCodes {

// Six hexadecimal digits, "#" and blanks around them ignored. Never fails:
// a code that is not six characters long gives opaque black, and scanning
// stops at the first character that is no hex digit ("12G456" reads 0x12).
QColor colorFromHex(const QString& code);

// Six upper-case hexadecimal digits without "#", each channel cut to 0-255;
// "000000" for an invalid colour or one whose components are not finite.
QString hexString(const QColor& color);

// The candidate, or where it lacks the contrast ratio against an opaque
// background, the first of twenty blends towards black or white that reaches
// it (the end colour itself when none does). A translucent background keeps
// the candidate.
QColor readable(const QColor& candidate, const QColor& background, double minimumRatio);

// The ratio of the two colours' relative luminances, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace ColorCodes
