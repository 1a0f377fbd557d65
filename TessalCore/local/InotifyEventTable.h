#pragma once

#include "TessalCore/core/FileSystemEvent.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One read of an inotify descriptor, turned into FileSystemEvents.
//
// Events about an entry of a watched folder name that entry:
//   IN_CREATE -> created, IN_MODIFY and IN_CLOSE_WRITE -> modified,
//   IN_DELETE -> deleted, IN_ATTRIB -> attributesChanged,
//   IN_MOVED_FROM + IN_MOVED_TO with the same cookie -> renamed(from, to)
//   (also between two watched folders); a move whose other half is not in
//   the read (the entry came from or went to an unwatched place) reads as
//   deleted or created.
// Events about the watched item itself name its path:
//   IN_MODIFY and IN_CLOSE_WRITE -> modified, IN_ATTRIB -> attributesChanged,
//   IN_DELETE_SELF and IN_UNMOUNT -> deleted, IN_MOVE_SELF -> renamed(path, path)
//   (inotify does not tell where it went).
// IN_Q_OVERFLOW means events were lost: every watcher must rescan.
// IN_IGNORED says the kernel dropped a watch and maps to nothing.
class InotifyEventTable
{
public:
    struct RawEvent
    {
        int wd = -1;
        quint32 mask = 0;
        quint32 cookie = 0;
        // The entry's name for events about an entry of a watched folder; empty otherwise.
        QString name;
    };

    // Splits the bytes of one read into its events.
    static std::vector<RawEvent> parse(const char* data, qsizetype size);

    explicit InotifyEventTable(std::vector<RawEvent> events);

    bool overflowed() const { return m_overflowed; }
    // The watch descriptors the read has events for, in order of first event.
    const QList<int>& watches() const { return m_watches; }
    // The watch descriptors the kernel dropped (IN_IGNORED).
    QList<int> droppedWatches() const;

    // The events of watch wd for a watcher of path, in order; consecutive
    // repeats are folded into one. pathOf names another watch's path (the
    // other end of a rename between two watched folders).
    QList<FileSystemEvent> eventsFor(int wd, const QString& path,
                                     const std::function<QString(int wd)>& pathOf) const;

private:
    std::optional<FileSystemEvent> eventFor(const RawEvent& event, const QString& path,
                                            const std::function<QString(int wd)>& pathOf) const;

    std::vector<RawEvent> m_events;
    QList<int> m_watches;
    // Rename cookie -> index of its IN_MOVED_FROM and IN_MOVED_TO events.
    QHash<quint32, qsizetype> m_movedFrom;
    QHash<quint32, qsizetype> m_movedTo;
    bool m_overflowed = false;
};
