#pragma once

#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// The stat results of one S3 provider, by object key and the path text the
// stat was asked with. Every change of an object drops what is known of
// it, so a conflict or resume decision never sees a stale size or an object
// that is gone. Thread-safe.
class S3MetadataCache
{
public:
    std::optional<FileItem> lookup(const QString& key, const QString& path) const;
    void store(const QString& key, const QString& path, const FileItem& item);
    // The entries of exactly this key.
    void drop(const QString& key);
    // The entries of every key that begins with prefix.
    void dropPrefix(const QString& prefix);

private:
    mutable std::mutex m_mutex;
    QHash<QString, QHash<QString, FileItem>> m_entries;
};
