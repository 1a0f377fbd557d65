/*
 * Turns mode bits into base 8 text and back, refusing text that is not octal or does not fit in 16
 * bits.
 */
#include "Quillmast/model/items/PermissionMode.h"

QString PermissionMode::octalText(quint16 mode)
{
    return QString::number(mode, 8);
}

std::optional<quint16> PermissionMode::fromOctalText(const QString& text)
{
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('+')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    quint32 mode = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('7'))
            return std::nullopt;
        mode = mode * 8 + quint32(c.unicode() - '0');
        // Checked after each digit, so the 32-bit sum cannot wrap however long the text is: 177777
        // gives 65535 and passes, 200000 reaches 65536 at its last digit and is refused.
        if (mode > 0xFFFF)
            return std::nullopt;
    }
    return quint16(mode);
}
