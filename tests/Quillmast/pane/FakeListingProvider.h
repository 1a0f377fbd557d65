#pragma once

#include "TessalCore/core/TessalProvider.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace test {

// Holds a listing's producer until the test opens it.
class Gate
{
public:
    void open();
    // Waits until opened or the stream's consumer cancelled.
    void wait(const std::function<bool()>& cancelled);

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_isOpen = false;
};

// What ls() of one folder produces: entries, then optionally a pause at a
// gate after some of them, then the end or an error.
struct FakeFolder
{
    QList<FileItem> entries;
    std::shared_ptr<Gate> gate;
    int entriesBeforeGate = 0;
    std::exception_ptr error;
};

// A provider whose listings the test scripts folder by folder; a folder it
// does not know lists as notFound. Only ls() is served. It claims the traits
// the test declares, so a test can make it pass for the local disk or for
// a server that sets permissions.
class FakeListingProvider : public TessalProvider
{
public:
    ProviderTraits declaredTraits;

    FakeListingProvider();
    ~FakeListingProvider() override;

    void setFolder(const QString& path, FakeFolder folder);
    // How many listings were opened so far.
    int listingCount() const;
    // Lets every listing's producer run to its end and go.
    void waitForProducers() { m_pool.waitForDone(); }

    QString providerID() const override { return QStringLiteral("fake"); }
    QString displayName() const override { return QStringLiteral("Fake"); }
    QString rootPath() const override { return QStringLiteral("/"); }
    bool isConnected() const override { return true; }
    ProviderTraits traits() const override { return declaredTraits; }
    void connect() override { }
    void disconnect() override { ++m_disconnectCount; }
    int disconnectCount() const { return m_disconnectCount; }
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    void mkdir(const QString& path, bool recursive) override;
    void cp(const QString&, const QString&, bool, const ProgressCallback&) override;
    void mv(const QString&, const QString&, bool, const ProgressCallback&) override;
    void rm(const QString& path, bool recursive) override;
    QByteArray read(const QString& path) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    FileItem stat(const QString& path) override;
    AsyncStream<FileItem> search(const QString&, const QString&, const SearchOptions&) override;
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

private:
    mutable QMutex m_mutex;
    QHash<QString, FakeFolder> m_folders;
    int m_listingCount = 0;
    std::atomic<int> m_disconnectCount{0};
    QThreadPool m_pool;
};

// A row of the folder /data (or of folder), with fixed dates.
FileItem fileItem(const QString& name, qint64 size = 0, bool isDirectory = false,
                  const QString& folder = QStringLiteral("/data"));
// count files named "file<n>.txt" of size n.
QList<FileItem> numberedFiles(int count, const QString& folder = QStringLiteral("/data"));

}  // namespace test
