#pragma once

#include "TessalCore/core/CapableProvider.h"
#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/ProviderBase.h"

#include <QMutex>

#include <memory>
#include <optional>

class LocalProvider;
class MountManagerProtocol;

// A network share that the application's mount manager mounts into a local
// folder, served from then on by a LocalProvider rooted there. The pane's
// paths ("/docs/a.txt") are read below the mount point; local paths below
// it, as listings hand them out, are taken as they are. No path reaches
// above the mount point. Destroying the provider does not unmount.
class MountedShareProvider : public ProviderBase, public MountBackedProvider, public CapableProvider
{
public:
    ~MountedShareProvider() override;

    // The mounted folder with its links resolved; nothing while disconnected.
    std::optional<QString> mountPoint() const;
    // The local path of path; nothing while disconnected, for a path that
    // would leave the mount, or on a share that refuses changes.
    std::optional<QString> resolvedLocalPath(const QString& path) const override;
    ProviderCapabilities capabilities() const override;

    // Has the manager mount the share; its failure becomes connectionFailed
    // with the manager's message as the reason.
    void connect() override;
    // Unmounts and drops the local provider; never fails, even when the
    // unmount does.
    void disconnect() override;

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    void mkdir(const QString& path, bool recursive) override;
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void rm(const QString& path, bool recursive) override;
    void removeEmptyDirectory(const QString& path) override;
    QByteArray read(const QString& path) override;
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    FileItem stat(const QString& path) override;
    bool exists(const QString& path) override;
    Existence existence(const QString& path) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString& path) override;

protected:
    MountedShareProvider(QString providerID, QString displayName);

    // The manager to mount and unmount through.
    virtual std::shared_ptr<MountManagerProtocol> mountManager() = 0;
    // Mounts the share through manager; the mount point's path.
    virtual QString mount(MountManagerProtocol& manager) = 0;
    // Whether changes are refused before the share is asked.
    virtual bool refusesChanges() const { return false; }

private:
    struct Mounted
    {
        QString mountPoint;
        std::shared_ptr<LocalProvider> local;
    };

    std::optional<Mounted> snapshot() const;
    // What is mounted now, or connectionFailed "Not connected".
    Mounted mounted() const;
    // mounted(), after refusing a change to path when changes are refused.
    Mounted mountedForChange(const QString& path) const;

    mutable QMutex m_mutex;
    std::optional<Mounted> m_mounted;
};
