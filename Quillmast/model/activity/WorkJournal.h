#pragma once

#include "Quillmast/model/activity/WorkRecord.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class ActivityManager;
class CoalescingFileWriter;

// What this process has going, kept in a file of the state folder while it
// runs: a record per active activity and per extraction. Records of a process
// that is gone, by a crash, a kill or a power cut, tell the next start what
// was cut short. The file is replaced atomically on a writer thread; the GUI
// thread never waits for the disk. GUI thread only.
class WorkJournal : public QObject
{
    Q_OBJECT

public:
    // $XDG_STATE_HOME/quillmast/running-work.json, read on first use, never destroyed.
    static WorkJournal& shared();

    explicit WorkJournal(QString filePath, QObject* parent = nullptr);
    ~WorkJournal() override;

    // A record per activity of the registry with a destination while it is active.
    void follow(ActivityManager& activities);
    // Keeps record under its id (a new one when none) with this process's
    // pid, boot id and, when it has none, the current time.
    QUuid begin(WorkRecord record);
    void end(const QUuid& id);
    // The records of processes that are gone, taken out of the journal.
    QList<WorkRecord> takeInterrupted();
    const QList<WorkRecord>& records() const { return m_records; }
    // Returns once every change so far is in the file.
    void flush();

    // True while the record's pid, in this boot, is another process running this program.
    static bool isRunningHere(const WorkRecord& record);
    static QString currentBootId();

private:
    void load();
    void persist();
    void onActivitiesChanged(ActivityManager& activities);

    const QString m_filePath;
    QList<WorkRecord> m_records;
    QSet<QUuid> m_followed;
    // What this process began and has not ended.
    QSet<QUuid> m_own;
    mutable QMutex m_encodedMutex;
    QByteArray m_encoded;
    std::unique_ptr<CoalescingFileWriter> m_writer;
};

// Keeps a record in a journal for as long as it lives.
class JournalledWork
{
public:
    JournalledWork(WorkJournal& journal, WorkRecord record);
    ~JournalledWork();
    JournalledWork(const JournalledWork&) = delete;
    JournalledWork& operator=(const JournalledWork&) = delete;

private:
    QPointer<WorkJournal> m_journal;
    QUuid m_id;
};
