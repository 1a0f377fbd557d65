#pragma once

#include "TessalCore/core/TessalProvider.h"

// A file system whose implementation has not landed yet: it names itself
// and fails every operation with providerNotAvailable, so a pane that holds
// one shows that plainly instead of an empty folder. Stands in, too, for
// saved connections of a kind that no provider serves yet.
class UnavailableProvider : public TessalProvider
{
public:
    UnavailableProvider(QString providerID, QString displayName, QString rootPath = QStringLiteral("/"));

    QString providerID() const override { return m_providerID; }
    QString displayName() const override { return m_displayName; }
    QString rootPath() const override { return m_rootPath; }
    bool isConnected() const override { return false; }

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

private:
    const QString m_providerID;
    const QString m_displayName;
    const QString m_rootPath;
};
