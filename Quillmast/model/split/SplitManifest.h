#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The checksum manifest beside a split set, "<name>.sha256": one line per
// part and a last line for the whole file, each the digest in lower-case
// hex, two spaces and a file name, as sha256sum writes and checks them.
struct SplitManifest
{
    struct Entry
    {
        // The name exactly as read: outside input, checked before use.
        QString name;
        // Lower-cased.
        QString digest;

        bool operator==(const Entry&) const = default;
    };

    QList<Entry> parts;
    std::optional<QString> wholeDigest;

    bool operator==(const SplitManifest&) const = default;

    // Reads a manifest leniently, as sha256sum output may come: any line
    // break, upper-case digests, several spaces and a "*" before the name.
    // The line naming baseName is the whole file's. Names keep their exact
    // bytes, as file names do, UTF-8 or not.
    static SplitManifest parse(const QByteArray& bytes, const QString& baseName);
    // The manifest text a split writes: part lines, then the whole-file line.
    QByteArray format(const QString& baseName) const;
};
