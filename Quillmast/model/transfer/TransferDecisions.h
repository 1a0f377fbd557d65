#pragma once

#include <QMap>
#include <QString>

#include <optional>

class FileItem;
class TessalProvider;
class TransferSettings;

// One item below the root of a tree listing.
struct TransferTreeEntry
{
    bool isDirectory = false;
    bool isSymlink = false;
    qint64 size = 0;
    QString path;
};

// Keyed by the path below the root, names joined by "/", no leading "/".
using TransferTree = QMap<QString, TransferTreeEntry>;

// The small decisions the copy and the move of one item take on the way.
// Blocking: they run on the transfer pool with the rest of the transfer.
class TransferDecisions
{
public:
    explicit TransferDecisions(const TransferSettings& settings);

    // Two local providers, or two SFTP or two FTP providers with equal
    // connection settings: a copy or move can stay inside the backend.
    static bool isSameStorageBackend(const TessalProvider& first, const TessalProvider& second);
    // Of class LocalProvider itself, not a provider built on it.
    static bool isLocalProvider(const TessalProvider& provider);
    // Where a provider path lies on this machine: the path itself on the
    // local provider, a mounted share's resolved path, else nothing.
    static std::optional<QString> localPathOf(const TessalProvider& provider, const QString& path);
    // Every item below root, hidden ones included; links to folders are
    // listed, never entered. Rethrows the first listing failure.
    static TransferTree transferTree(TessalProvider& provider, const QString& root);
    // False also when the volume cannot be asked.
    static bool volumeIsCaseSensitive(const QString& localPath);

    // Whether a local file copy goes through a partial file.
    bool shouldResumeLocalCopy(const FileItem& item, const QString& realDest) const;
    // Whether a download to localPath goes through a partial file.
    bool shouldResumeRemoteDownload(qint64 size, const QString& localPath) const;

private:
    bool resumesInto(qint64 size, const QString& localPath) const;

    const TransferSettings& m_settings;
};
