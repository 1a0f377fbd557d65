/*
 * Holds the log as a list in memory and mirrors it to disk as encoded bytes. record() and clear()
 * change the list and end in persist(), which encodes it, wakes the writer and tells the
 * listeners. The writer's callback reads only those bytes, under m_encodedMutex, and never the
 * list, so the list itself needs no lock. The constructor reads the file before it creates the
 * writer.
 */
#include "Quillmast/model/activity/OperationHistoryManager.h"

#include "Quillmast/model/activity/ActivityItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/CoalescingFileWriter.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <fcntl.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcHistory, "quillmast.history")

std::optional<QByteArray> readFile(const QString& path)
{
    // O_CLOEXEC keeps the descriptor from leaking into programs this process starts.
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    // Once open() succeeds the QFile owns the descriptor and closes it on leaving the scope; after
    // a failure it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

OperationHistoryManager& OperationHistoryManager::shared()
{
    static auto* manager = new OperationHistoryManager(
        LocalPath::child(AppPaths::stateDir(), QStringLiteral("operation-history.json")), Clock::system(),
        &NotificationCenter::defaultCenter());
    return *manager;
}

OperationHistoryManager::OperationHistoryManager(QString filePath, Clock& clock,
                                                 NotificationCenter* notifications, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_clock(clock)
    , m_notifications(notifications)
{
    // Comes before the writer exists, so load() can set m_encoded without taking the mutex.
    load();
    // No delay of its own: every change is written through, and the writer
    // thread already folds a burst of them into one write.
    m_writer = std::make_unique<CoalescingFileWriter>(m_filePath, std::chrono::milliseconds(0),
                                                      [this] { return encodedSnapshot(); });
}

// Defined here, where CoalescingFileWriter is a complete type, as the unique_ptr needs. m_writer
// is declared last and so is destroyed first, while the mutex and the bytes its callback uses
// still exist; keep that order.
OperationHistoryManager::~OperationHistoryManager() = default;

void OperationHistoryManager::record(const ActivityItem& item)
{
    // Only activity is checked, not the id: two calls with the same ended item would add two
    // entries.
    if (item.isActive())
        return;
    m_entries.prepend(OperationHistoryEntry::from(item, m_clock.wallNow()));
    // New entries go in at the front, so cutting the tail drops the oldest: with 500 kept, the
    // 501st record pushes out the last one.
    if (m_entries.size() > maxEntries)
        m_entries.resize(maxEntries);
    persist();
}

void OperationHistoryManager::clear()
{
    // The next write then stores an empty array, "[]"; the file is not deleted.
    m_entries.clear();
    persist();
}

void OperationHistoryManager::flush()
{
    m_writer->flush();
}

QByteArray OperationHistoryManager::encode(const QList<OperationHistoryEntry>& entries)
{
    // A source of "/home/a" is stored as "\/home\/a". JSON reads "\/" as "/", so decode() needs no
    // step to undo it.
    QJsonArray array;
    for (const OperationHistoryEntry& entry : entries)
        array.append(entry.toJson());
    // A "/" can stand only inside a JSON string, so this touches no syntax.
    return QJsonDocument(array).toJson(QJsonDocument::Compact).replace("/", "\\/");
}

std::optional<QList<OperationHistoryEntry>> OperationHistoryManager::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<OperationHistoryEntry> entries;
    for (const QJsonValue& value : document.array()) {
        const auto entry
            = value.isObject() ? OperationHistoryEntry::fromJson(value.toObject()) : std::nullopt;
        // One bad entry rejects the whole log. Skipping it instead would let the next write erase
        // it from the file, whereas load() now moves the file aside.
        if (!entry)
            return std::nullopt;
        entries.append(*entry);
    }
    return entries;
}

void OperationHistoryManager::load()
{
    const auto data = readFile(m_filePath);
    if (!data)
        return;
    if (auto decoded = decode(*data)) {
        m_entries = std::move(*decoded);
        // Keeps the bytes as read, so a snapshot taken before the first change equals the file.
        m_encoded = *data;
        return;
    }
    // Kept for the user to look at rather than overwritten by the next record.
    const QString aside = m_filePath + QStringLiteral(".corrupt");
    // A value here means the move failed. m_mayWrite then stays false for the life of this object:
    // entries still change in memory and listeners still hear of it, but the writer is not woken.
    if (const auto failure = LocalRename::replacing(m_filePath, aside)) {
        m_mayWrite = false;
        qCWarning(lcHistory) << "Could not move the unreadable operation log aside:"
                             << failure->localizedDescription();
    } else {
        qCWarning(lcHistory) << "The operation log could not be read; it was moved to"
                             << PathCodec::escapedText(aside);
    }
}

void OperationHistoryManager::persist()
{
    {
        // The lock ends before the signal and the notification go out. A listener that calls
        // record() or clear() comes back through here, and would deadlock on this non-recursive
        // mutex if it were still held.
        const QMutexLocker locker(&m_encodedMutex);
        m_encoded = encode(m_entries);
    }
    if (m_mayWrite)
        m_writer->markChanged();
    Q_EMIT entriesChanged();
    if (m_notifications)
        m_notifications->post(didChangeNotification);
}

QByteArray OperationHistoryManager::encodedSnapshot() const
{
    const QMutexLocker locker(&m_encodedMutex);
    return m_encoded;
}
