#pragma once

#include <QByteArrayView>
#include <QSet>
#include <QString>

class FileItem;

// Whether a local file counts as binary for the preview: by its extension,
// by its type (programs, databases), or by a NUL or invalid UTF-8 in its
// first 8,192 bytes when it is small enough to sample.
class PreviewBinaryTest
{
public:
    static constexpr qint64 sampleSize = 8'192;
    // Files of this size or more are never sampled.
    static constexpr qint64 sampledBelow = 10'000'000;

    static const QSet<QString>& binaryExtensions();
    // The lower-cased extension of a name; none for ".profile".
    static QString extension(const QString& name);
    // Whether the MIME type is a program or a database.
    static bool isProgramOrDatabase(const QString& type);
    // Whether a sample holds a NUL or is not UTF-8 exactly as cut.
    static bool sampleLooksBinary(QByteArrayView sample);
    // Blocking: may read the file's head.
    static bool isBinary(const FileItem& item);
};
