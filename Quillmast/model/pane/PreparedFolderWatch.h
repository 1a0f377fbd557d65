#pragma once

#include "Quillmast/model/pane/FolderChangeWatcher.h"

#include <QString>

#include <memory>

// A folder watch begun on the I/O pool before it is wanted. The first watch
// of a folder makes the kernel mark every entry of it held in memory, which
// for 100,000 entries takes longer than the last sort of their listing:
// begun when the listing has read its last entry, the two overlap, and the
// pane's thread does neither. Reports nothing until taken; dropped untaken,
// the watch goes once the pool is done with it. GUI thread only.
class PreparedFolderWatch
{
public:
    // Nothing prepared.
    PreparedFolderWatch() = default;
    PreparedFolderWatch(const QString& path, FolderChangeWatcher::OnChange onChange,
                        InotifyWatcher& watcher = InotifyWatcher::shared());
    ~PreparedFolderWatch();
    PreparedFolderWatch(PreparedFolderWatch&&) noexcept = default;
    PreparedFolderWatch& operator=(PreparedFolderWatch&& other) noexcept;
    PreparedFolderWatch(const PreparedFolderWatch&) = delete;
    PreparedFolderWatch& operator=(const PreparedFolderWatch&) = delete;

    // Whether a watch of path, as spelt here, is prepared and not yet taken.
    bool isFor(const QString& path) const;

    // The watch, reporting from now on; null when the folder cannot be
    // watched. Waits for the pool only once the pool began it; before that
    // the watch is made here, as it would have been without preparing.
    // Leaves nothing prepared.
    std::unique_ptr<FolderChangeWatcher> take();

private:
    struct State;

    void drop();

    std::shared_ptr<State> m_state;
};
