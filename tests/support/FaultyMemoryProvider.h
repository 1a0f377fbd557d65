#pragma once

#include "TessalCore/core/TessalProvider.h"

#include <QHash>
#include <QList>

#include <functional>
#include <mutex>
#include <optional>

namespace test {

// A provider that keeps its files in memory and follows the provider
// contract as the local provider answers it, with faults a test can switch
// on: the Nth write fails, stat reports a wrong size or fails, and streamed
// transfers go in small pieces with a hook between them (to cancel or pause
// at an exact point) while honouring the bound transfer token. Paths are
// absolute, "/" is the root folder; links are items that name a target and
// are never followed. Thread-safe.
class FaultyMemoryProvider : public TessalProvider
{
public:
    static inline const QString kProviderID = QStringLiteral("memory");

    FaultyMemoryProvider();
    ~FaultyMemoryProvider() override;

    // --- set-up, without faults ---
    void addFolder(const QString& path);
    void addFile(const QString& path, const QByteArray& content);
    void addLink(const QString& path, const QString& target);
    // Content of a file, nothing for anything else or nothing at all.
    std::optional<QByteArray> contentOf(const QString& path) const;
    // Every path held, sorted, the root left out.
    QStringList paths() const;

    // --- faults ---
    // The writeCount-th write or streamed write from now on fails (1 is the
    // next one) with unknown naming its path, and stores nothing.
    void failWrite(int writeCount);
    // The next removals that reach path fail `times` times with errorNumber
    // naming path; a removal of a folder holding it removes everything else
    // below that folder first, as a removal that meets a busy file does.
    void failRemoval(const QString& path, int errorNumber, int times = 1);
    // stat of path reports its size plus delta.
    void reportWrongSize(const QString& path, qint64 delta);
    // stat of path fails with connectionFailed.
    void failStat(const QString& path);
    // Streamed reads and writes go in pieces of this many bytes, and hook
    // runs before each piece; the bound token is honoured between pieces.
    void setPieceBytes(qsizetype bytes);
    void setPieceHook(std::function<void()> hook);
    int writeCount() const;

    QString providerID() const override { return kProviderID; }
    QString displayName() const override { return QStringLiteral("Memory"); }
    QString rootPath() const override { return QStringLiteral("/"); }
    bool isConnected() const override;
    void connect() override;
    void disconnect() override;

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
    void readStream(const QString& path, const ByteStream::Sink& sink) override;
    void writeStream(const QString& path, const ByteStream::Source& source, bool overwrite) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override;
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString& path) override;

private:
    struct Node
    {
        enum class Kind { folder, file, link } kind = Kind::file;
        QByteArray content;
        QString linkTarget;
    };

    FileItem itemOf(const QString& path, const Node& node) const;
    void requireFolder(const QString& path) const;
    void countWrite(const QString& path);
    void beforePiece() const;
    QStringList subtree(const QString& path) const;

    mutable std::mutex m_mutex;
    QHash<QString, Node> m_nodes;
    QHash<QString, qint64> m_sizeErrors;
    QList<QString> m_failingStats;
    struct RemovalFault
    {
        int errorNumber = 0;
        int times = 0;
    };
    QHash<QString, RemovalFault> m_failingRemovals;
    int m_writes = 0;
    int m_failingWrite = 0;
    qsizetype m_pieceBytes = ByteStream::chunkBytes;
    std::function<void()> m_pieceHook;
    bool m_connected = true;
    QHash<QString, QList<AsyncStream<FileSystemEvent>::Continuation>> m_watches;
};

}  // namespace test
