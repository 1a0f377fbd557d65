#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ActivityManager;
class Clock;
class NotificationCenter;
class TessalProvider;
class TransferCancellationToken;

// Measures and remembers the total size of folders, on the local disk and
// through remote providers, so that a list can show a folder's size where a
// file shows its own. Every finished measurement is announced with
// didUpdateNotification (no object; "path" and "size" in the user info).
//
// Local folders are walked on the I/O pool, one walk per path at a time; a
// local size counts only for the folder modification date it was measured
// for. Remote folders are measured only on request, as one activity the user
// can cancel. Sizes count for ttl after they were stored.
//
// Lives and is used on the GUI thread; its state has no lock.
class FolderSizeCache : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        qint64 size = 0;
        // When the measurement ended.
        std::chrono::steady_clock::time_point computedAt;
        // The local folder's modification date the size belongs to; none for remote folders.
        std::optional<QDateTime> mtime;
    };

    // Walks one local folder and answers its size; runs on a worker.
    using FolderWalk = std::function<qint64(const QString& path)>;

    static inline const QString didUpdateNotification = QStringLiteral("Quillmast.folderSizeDidUpdate");
    static inline const QString calculateOperation = QStringLiteral("Calculate Folder Sizes");
    // Storing a local size when this many entries exist first drops the oldest quarter.
    static constexpr int maxEntries = 4096;
    static constexpr std::chrono::seconds ttl{300};

    FolderSizeCache(NotificationCenter& notifications, Clock& clock, ActivityManager& activities,
                    FolderWalk walk = &FolderSizeCache::recursiveSize, QObject* parent = nullptr);

    // Created on first use with the shared center, clock and activities; never destroyed.
    static FolderSizeCache& shared();

    // The fresh size of a local folder measured for mtime; when there is
    // none and kickoff is true, starts measuring it.
    std::optional<qint64> size(const QString& path, const std::optional<QDateTime>& mtime, bool kickoff);
    // Forgets the folder's size and measures it again, unless a measurement
    // of it is running already (that one then stores its result).
    void recalculate(const QString& path, const std::optional<QDateTime>& mtime);

    // The bytes of the regular files below a local folder, hidden entries
    // and what links point to left out; 0 for anything but a folder.
    // Blocks; any thread.
    static qint64 recursiveSize(const QString& path);

    // The fresh size of a remote folder as measured through provider.
    std::optional<qint64> remoteSize(const QString& path,
                                     const std::shared_ptr<TessalProvider>& provider) const;
    bool isCalculatingRemote(const QString& path, const std::shared_ptr<TessalProvider>& provider) const;
    // Measures the folders that are not being measured already, one after
    // the other, as one cancellable activity; returns at once.
    void recalculateRemote(const QStringList& paths, const std::shared_ptr<TessalProvider>& provider);

    // Removes the entry under exactly that key; running measurements go on.
    void invalidate(const QString& key);
    // Removes every entry; running measurements go on and store their results.
    void clear();

    // The key of a remote folder: one provider object's sizes never reach another's.
    static QString remoteKey(const QString& path, const std::shared_ptr<TessalProvider>& provider);
    std::optional<Entry> entry(const QString& key) const;
    qsizetype entryCount() const { return m_cache.size(); }
    bool isCalculating(const QString& key) const { return m_inflight.contains(key); }

private:
    bool isFresh(const Entry& entry) const;
    void calculate(const QString& path, const std::optional<QDateTime>& mtime);
    void measureLocal(const QString& path, const std::optional<QDateTime>& mtime);
    void storeLocal(const QString& path, const std::optional<QDateTime>& mtime, qint64 size);
    void evictOldest();
    QCoro::Task<> measureRemote(QStringList paths, std::shared_ptr<TessalProvider> provider,
                                std::shared_ptr<TransferCancellationToken> token, QUuid activity);
    void announce(const QString& path, qint64 size);

    NotificationCenter& m_notifications;
    Clock& m_clock;
    ActivityManager& m_activities;
    const FolderWalk m_walk;
    QHash<QString, Entry> m_cache;
    QSet<QString> m_inflight;
};
