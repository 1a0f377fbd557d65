#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The head of a text file as the preview shows it: at most limit bytes of
// UTF-8, a character cut at the limit dropped, and a closing note when the
// file goes on.
class PreviewTextHead
{
public:
    static constexpr qint64 limit = 262'144;
    static inline const QString truncationNote
        = QStringLiteral("\n\n\u2026 Preview shows the first 256 KB of this file.");

    // The text of bytes, which hold at most limit + 1 bytes of a file's
    // head; nothing when they are empty or not UTF-8.
    static std::optional<QString> decode(const QByteArray& bytes, qint64 limit = PreviewTextHead::limit);
    // Reads limit + 1 bytes of the file and decodes them. Blocking.
    static std::optional<QString> read(const QString& path, qint64 limit = PreviewTextHead::limit);
    // The whole of bytes as UTF-8 without a NUL; nothing otherwise.
    static std::optional<QString> strictUtf8(QByteArrayView bytes);
};
