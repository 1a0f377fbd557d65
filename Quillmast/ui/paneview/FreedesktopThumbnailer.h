#pragma once

#include <QImage>
#include <QString>

// Thumbnails shared with the other desktop applications, in the freedesktop
// thumbnail format: PNGs named by the MD5 of the file's URI under
// <root>/normal (up to 128 pixels) or <root>/large (up to 256), carrying the
// URI and the file's modification time (and size) as text keys. A stored
// thumbnail counts only while those keys match the file; otherwise a new one
// is made with a scaled read and replaces it atomically. Blocking and
// thread-safe: workers only.
class FreedesktopThumbnailer
{
public:
    // root is the thumbnails folder, usually defaultRoot().
    explicit FreedesktopThumbnailer(QString root);

    // $XDG_CACHE_HOME/thumbnails.
    static QString defaultRoot();
    // The "file://" URI of a local path, its bytes percent-encoded.
    static QString uriOf(const QString& path);
    // Where the thumbnail of path for a picture of pixelSize lives.
    QString thumbnailPath(const QString& path, int pixelSize) const;

    // The picture of path fitted into pixelSize x pixelSize; null when the
    // file is not a readable picture.
    QImage thumbnail(const QString& path, int pixelSize) const;

private:
    QString m_root;
};
