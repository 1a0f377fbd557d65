#pragma once

#include "Quillmast/model/activity/OperationHistoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>

#include <memory>

struct ActivityItem;
class Clock;
class CoalescingFileWriter;
class NotificationCenter;

// The persistent log of ended activities, newest first, at most 500, kept
// across runs as one JSON array in a file of the state folder. Every change
// is written through; the file is replaced atomically on a writer thread,
// so the GUI thread never waits for the disk. A file that cannot be read as
// a log counts as an empty log and is moved aside to "<file>.corrupt"
// before anything replaces it. GUI thread only.
class OperationHistoryManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxEntries = 500;
    static inline const QString didChangeNotification = QStringLiteral("Quillmast.operationHistoryDidChange");

    // The log in $XDG_STATE_HOME/quillmast/operation-history.json, loaded
    // on first use, never destroyed.
    static OperationHistoryManager& shared();

    // The log kept in filePath, read now; tests make their own.
    OperationHistoryManager(QString filePath, Clock& clock, NotificationCenter* notifications = nullptr,
                            QObject* parent = nullptr);
    ~OperationHistoryManager() override;

    const QList<OperationHistoryEntry>& entries() const { return m_entries; }
    // Adds an ended activity at the front; an active one changes nothing.
    void record(const ActivityItem& item);
    void clear();
    // Returns once everything recorded before the call is in the file.
    void flush();

    // The stored form: compact JSON, each "/" written as "\/".
    static QByteArray encode(const QList<OperationHistoryEntry>& entries);
    // Nothing when the data is not an array of readable entries.
    static std::optional<QList<OperationHistoryEntry>> decode(const QByteArray& data);

Q_SIGNALS:
    void entriesChanged();

private:
    void load();
    void persist();
    QByteArray encodedSnapshot() const;

    const QString m_filePath;
    Clock& m_clock;
    NotificationCenter* m_notifications;
    QList<OperationHistoryEntry> m_entries;
    mutable QMutex m_encodedMutex;
    QByteArray m_encoded;
    // False when an unreadable file could not be moved aside: writing would destroy it.
    bool m_mayWrite = true;
    std::unique_ptr<CoalescingFileWriter> m_writer;
};
