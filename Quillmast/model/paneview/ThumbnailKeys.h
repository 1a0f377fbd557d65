#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text keys of a stored freedesktop thumbnail, read from its PNG's
// tEXt, zTXt and iTXt chunks without decoding the picture. A thumbnail
// counts only while they still describe the file it shows.
struct ThumbnailKeys
{
    static inline const QString uriKey = QStringLiteral("Thumb::URI");
    static inline const QString mtimeKey = QStringLiteral("Thumb::MTime");
    static inline const QString sizeKey = QStringLiteral("Thumb::Size");

    // Longest text a compressed chunk may inflate to; a longer one is skipped.
    static constexpr qsizetype mostTextBytes = 64 * 1024;

    std::optional<QString> uri;
    std::optional<QString> mtime;
    std::optional<QString> size;

    // The keys of every chunk up to IEND, the last of each name winning as
    // in a decoded picture; none for bytes that are no PNG. A chunk that is
    // cut short or fails its CRC ends or is skipped like a damaged one.
    static ThumbnailKeys read(const QByteArray& png);

    // URI and modification time equal, and the size too unless it is absent or empty.
    bool describe(const QString& fileUri, qint64 fileMtime, qint64 fileSize) const;
};
