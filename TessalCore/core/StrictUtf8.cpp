/*
 * Decoding replaces invalid bytes, so encoding back exposes them by a mismatch.
 */
#include "TessalCore/core/StrictUtf8.h"

std::optional<QString> decodeStrictUtf8(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}
