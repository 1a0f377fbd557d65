#pragma once

#include <QString>

// The kind of a file by its name alone: the MIME type the shared MIME
// database's globs give it, "application/octet-stream" when none does, and
// what that type is a kind of. Thread-safe.
class UniformTypes
{
public:
    static inline const QString defaultType = QStringLiteral("application/octet-stream");

    static QString typeFor(const QString& fileName);

    static bool isImage(const QString& type) { return type.startsWith(QLatin1String("image/")); }
    static bool isPdf(const QString& type) { return type == QLatin1String("application/pdf"); }
    static bool isMovie(const QString& type) { return type.startsWith(QLatin1String("video/")); }
    static bool isAudioVisual(const QString& type)
    {
        return isMovie(type) || type.startsWith(QLatin1String("audio/"));
    }
    // Whether the type inherits text/plain.
    static bool isText(const QString& type);
    // Whether the viewer shows such a file as a preview rather than as text.
    static bool isPreviewed(const QString& type) { return isImage(type) || isPdf(type) || isMovie(type); }
};
