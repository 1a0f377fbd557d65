#pragma once

#include "TessalCore/core/ProviderBase.h"

// A file system whose implementation has not landed yet: it names itself
// and fails every operation with providerNotAvailable, so a pane that holds
// one shows that plainly instead of an empty folder. Stands in, too, for
// saved connections of a kind that no provider serves yet.
class UnavailableProvider : public ProviderBase
{
public:
    UnavailableProvider(QString providerID, QString displayName, QString rootPath = QStringLiteral("/"));

    void connect() override;
    // Nothing to close: it never connected.
    void disconnect() override { }

    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    void mkdir(const QString& path, bool recursive) override;
    void cp(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback& progress) override;
    void rm(const QString& path, bool recursive) override;
    QByteArray read(const QString& path) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    FileItem stat(const QString& path) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }
};
