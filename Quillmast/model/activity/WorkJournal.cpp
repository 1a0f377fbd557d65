/*
 * Keeps a record on file for each piece of running work and finds those whose process is gone.
 * Records arrive through begin(), called by the registry's change signal or by a JournalledWork,
 * and leave through end() or takeInterrupted(). m_followed remembers which registry activities
 * already have a record, and m_own which records this process made. Each change of the list is
 * encoded under a mutex for the writer to pick up.
 */
#include "Quillmast/model/activity/WorkJournal.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/CoalescingFileWriter.h"

#include <QFile>
#include <QLoggingCategory>

#include <climits>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcJournal, "quillmast.journal")

// Far above what a journal of running work holds; a larger file is not ours.
constexpr qint64 kLargestJournal = 4 * 1024 * 1024;

// Empty when the link cannot be read, as when no process has the pid. readlink() adds no
// terminating zero, so the length has to be passed on.
QByteArray executableOf(qint64 pid)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    return length > 0 ? QByteArray(buffer, length) : QByteArray();
}

}  // namespace

WorkJournal& WorkJournal::shared()
{
    static auto* journal
        = new WorkJournal(LocalPath::child(AppPaths::stateDir(), QStringLiteral("running-work.json")));
    return *journal;
}

WorkJournal::WorkJournal(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
    m_writer = std::make_unique<CoalescingFileWriter>(m_filePath, std::chrono::milliseconds(0), [this] {
        const QMutexLocker lock(&m_encodedMutex);
        return m_encoded;
    });
}

// The writer is declared last and so goes first, while the mutex and bytes that its callback reads
// are still there.
WorkJournal::~WorkJournal() = default;

void WorkJournal::load()
{
    // A missing, unreadable, special or oversized file reads as no journal.
    const std::optional<QByteArray> data = RegularFileReader::readSmall(m_filePath, kLargestJournal);
    if (!data)
        return;
    if (std::optional<QList<WorkRecord>> records = WorkRecord::decode(*data))
        m_records = std::move(*records);
    else
        qCWarning(lcJournal) << "Unreadable work journal left as it is:" << m_filePath;
}

void WorkJournal::follow(ActivityManager& activities)
{
    connect(&activities, &ActivityManager::activitiesChanged, this,
            [this, &activities] { onActivitiesChanged(activities); });
    // Picks up activities that were already running, which would otherwise go unrecorded until the
    // next signal.
    onActivitiesChanged(activities);
}

// Progress changes an activity many times a second; the file changes only
// when one starts or ends.
void WorkJournal::onActivitiesChanged(ActivityManager& activities)
{
    QSet<QUuid> active;
    for (const ActivityItem& item : activities.activities()) {
        // Only work that writes somewhere leaves something to tell of.
        if (!item.isActive() || !item.destination)
            continue;
        active.insert(item.id);
        // A progress signal finds the id already followed and stops here, which is what keeps it
        // from causing a write.
        if (!m_followed.contains(item.id)) {
            m_followed.insert(item.id);
            begin(
                {item.id, item.operation, item.source, item.destination.value_or(QString()), item.startTime});
        }
    }
    // subtract() changes the set it is called on, hence the copy. With A and B followed and only B
    // active, A is left over and ended. An activity that has vanished from the registry counts as
    // ended too.
    const QSet<QUuid> ended = QSet<QUuid>(m_followed).subtract(active);
    for (const QUuid& id : ended) {
        m_followed.remove(id);
        end(id);
    }
}

QUuid WorkJournal::begin(WorkRecord record)
{
    if (record.id.isNull())
        record.id = QUuid::createUuid();
    if (!record.started.isValid())
        record.started = QDateTime::currentDateTimeUtc();
    // Process id and boot id are set whatever the caller passed, since isRunningHere() later
    // judges the record by them.
    record.pid = ::getpid();
    record.bootId = currentBootId();
    const QUuid id = record.id;
    // Marks the record as ours, so takeInterrupted() leaves it alone while the work runs.
    m_own.insert(id);
    m_records.append(std::move(record));
    persist();
    return id;
}

void WorkJournal::end(const QUuid& id)
{
    m_own.remove(id);
    // An unknown id removes nothing and causes no write, so ending a record twice is harmless.
    if (m_records.removeIf([&](const WorkRecord& record) { return record.id == id; }) > 0)
        persist();
}

QList<WorkRecord> WorkJournal::takeInterrupted()
{
    QList<WorkRecord> gone;
    m_records.removeIf([&](const WorkRecord& record) {
        // The m_own test is needed: isRunningHere() answers false for this process's own pid, so
        // without it work still running here would be reported as interrupted.
        if (m_own.contains(record.id) || isRunningHere(record))
            return false;
        gone.append(record);
        return true;
    });
    if (!gone.isEmpty())
        persist();
    return gone;
}

void WorkJournal::flush()
{
    m_writer->flush();
}

void WorkJournal::persist()
{
    {
        // Held only while the bytes are replaced; the writer's callback takes the same mutex to
        // copy them.
        const QMutexLocker lock(&m_encodedMutex);
        m_encoded = WorkRecord::encode(m_records);
    }
    m_writer->markChanged();
}

bool WorkJournal::isRunningHere(const WorkRecord& record)
{
    // A record under this process's own pid that it did not make was left
    // by an earlier process that had the pid.
    if (record.bootId != currentBootId() || record.pid == ::getpid())
        return false;
    // A pid can be reused within one boot. If pid 4120 now belongs to a shell, its executable
    // differs from ours and the record counts as interrupted. The emptiness test keeps two
    // unreadable links from comparing equal.
    const QByteArray executable = executableOf(record.pid);
    return !executable.isEmpty() && executable == executableOf(::getpid());
}

QString WorkJournal::currentBootId()
{
    // Read once and kept, as the boot id cannot change while this process lives.
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }();
    return id;
}

JournalledWork::JournalledWork(WorkJournal& journal, WorkRecord record)
    : m_journal(&journal)
    , m_id(journal.begin(std::move(record)))
{
}

JournalledWork::~JournalledWork()
{
    // The QPointer turns null if the journal is destroyed first, and then there is nothing left to
    // end. Copying is disabled, so no second object ends the same record.
    if (m_journal)
        m_journal->end(m_id);
}
