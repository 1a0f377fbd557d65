/*
 * Turns the bytes read from an inotify descriptor into file events for one watch at a time. parse
 * cuts the bytes into records, the constructor indexes them by watch and by rename cookie, and
 * eventsFor passes the records of one watch through eventFor. The cookie indexes hold positions in
 * m_events, so that vector must keep its order once they are built. Two halves of a rename can be
 * paired only when both are in the same batch.
 */
#include "TessalCore/local/InotifyEventTable.h"

#include "TessalCore/core/PathCodec.h"

#include <sys/inotify.h>

#include <cstring>

namespace {

constexpr quint32 kWrites = IN_MODIFY | IN_CLOSE_WRITE;

QString join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

std::vector<InotifyEventTable::RawEvent> InotifyEventTable::parse(const char* data, qsizetype size)
{
    std::vector<RawEvent> events;
    qsizetype offset = 0;
    while (size - offset >= qsizetype(sizeof(inotify_event))) {
        inotify_event header;
        // Copied out rather than cast, because a plain byte buffer does not promise the alignment
        // the struct needs.
        std::memcpy(&header, data + offset, sizeof header);
        // Records vary in length: with a 16-byte header and len 16, a record at offset 0 ends at
        // 32, where the next begins. A record that runs past size ends the parse, and those before
        // it are kept.
        const qsizetype end = offset + qsizetype(sizeof header) + header.len;
        if (end > size)
            break;
        // The name is padded with NULs up to the length the kernel reports.
        const char* name = data + offset + sizeof header;
        const qsizetype nameLength = qsizetype(strnlen(name, header.len));
        events.push_back(
            {header.wd, header.mask, header.cookie, PathCodec::decode(QByteArray(name, nameLength))});
        offset = end;
    }
    return events;
}

InotifyEventTable::InotifyEventTable(std::vector<RawEvent> events)
    : m_events(std::move(events))
{
    for (qsizetype i = 0; i < qsizetype(m_events.size()); ++i) {
        const RawEvent& event = m_events[i];
        // An overflow record belongs to no watch, so it must not reach m_watches or the cookie
        // indexes.
        if (event.mask & IN_Q_OVERFLOW) {
            m_overflowed = true;
            continue;
        }
        if (!m_watches.contains(event.wd))
            m_watches.append(event.wd);
        if (event.mask & IN_MOVED_FROM)
            m_movedFrom.insert(event.cookie, i);
        if (event.mask & IN_MOVED_TO)
            m_movedTo.insert(event.cookie, i);
    }
}

QList<int> InotifyEventTable::droppedWatches() const
{
    QList<int> dropped;
    for (const RawEvent& event : m_events) {
        if (event.mask & IN_IGNORED)
            dropped.append(event.wd);
    }
    return dropped;
}

QList<FileSystemEvent> InotifyEventTable::eventsFor(int wd, const QString& path,
                                                    const std::function<QString(int wd)>& pathOf) const
{
    QList<FileSystemEvent> events;
    for (const RawEvent& raw : m_events) {
        if (raw.wd != wd || (raw.mask & IN_Q_OVERFLOW))
            continue;
        // Only neighbours in this watch's own list are folded: modified a, modified a, modified b,
        // modified a becomes three events, which keeps their order.
        const auto event = eventFor(raw, path, pathOf);
        // A burst of writes arrives as many identical events.
        if (event && (events.isEmpty() || events.constLast() != *event))
            events.append(*event);
    }
    return events;
}

std::optional<FileSystemEvent> InotifyEventTable::eventFor(const RawEvent& event, const QString& path,
                                                           const std::function<QString(int wd)>& pathOf) const
{
    // One item can be watched under several paths, so the watcher's own path is used for its own
    // watch; both ends of a rename inside the folder then share one prefix.
    const auto pathOfWatch = [&](int wd) { return wd == event.wd ? path : pathOf(wd); };
    if (event.name.isEmpty()) {
        if (event.mask & (IN_DELETE_SELF | IN_UNMOUNT))
            return FileSystemEvent::deleted(path);
        if (event.mask & IN_MOVE_SELF)
            return FileSystemEvent::renamed(path, path);
        if (event.mask & kWrites)
            return FileSystemEvent::modified(path);
        if (event.mask & IN_ATTRIB)
            return FileSystemEvent::attributesChanged(path);
        return std::nullopt;
    }
    // The first matching bit below decides, so the order of these tests matters if a mask carries
    // several.
    const QString entry = join(path, event.name);
    if (event.mask & IN_CREATE)
        return FileSystemEvent::created(entry);
    if (event.mask & IN_DELETE)
        return FileSystemEvent::deleted(entry);
    if (event.mask & kWrites)
        return FileSystemEvent::modified(entry);
    if (event.mask & IN_ATTRIB)
        return FileSystemEvent::attributesChanged(entry);
    if (event.mask & IN_MOVED_FROM) {
        const auto to = m_movedTo.constFind(event.cookie);
        if (to == m_movedTo.cend())
            return FileSystemEvent::deleted(entry);
        const RawEvent& target = m_events[*to];
        const QString targetFolder = pathOfWatch(target.wd);
        // An empty path means the other watch is unknown, so the new place cannot be named and the
        // entry counts as gone from here.
        if (targetFolder.isEmpty())
            return FileSystemEvent::deleted(entry);
        return FileSystemEvent::renamed(entry, join(targetFolder, target.name));
    }
    // A move between two watched folders is reported on both watches: the source's through the
    // branch above, the target's through this one.
    if (event.mask & IN_MOVED_TO) {
        const auto from = m_movedFrom.constFind(event.cookie);
        if (from == m_movedFrom.cend())
            return FileSystemEvent::created(entry);
        const RawEvent& source = m_events[*from];
        // A rename inside one folder was reported with its IN_MOVED_FROM.
        if (source.wd == event.wd)
            return std::nullopt;
        const QString sourceFolder = pathOf(source.wd);
        if (sourceFolder.isEmpty())
            return FileSystemEvent::created(entry);
        return FileSystemEvent::renamed(join(sourceFolder, source.name), entry);
    }
    return std::nullopt;
}
