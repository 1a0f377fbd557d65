#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The put-back record of one trashed item: the ".trashinfo" file that the
// freedesktop.org Trash keeps beside it, shared with the other desktops.
struct TrashInfo
{
    // Absolute, by its exact bytes.
    QString originalPath;
    QDateTime deletionDate;

    // The file's content. recordedPath is absolute for the home Trash and
    // relative to the top folder on other volumes; its bytes are
    // percent-encoded, so any name survives.
    static QByteArray format(const QString& recordedPath, const QDateTime& deletionDate);
    // Reads a record; a relative Path is taken below topDir. Nothing when
    // the text is no Trash record or has no usable Path (a ".." in it included).
    static std::optional<TrashInfo> parse(const QByteArray& content, const QString& topDir);
};
