#pragma once

#include <QObject>

#include <functional>

// Gives the memory that dropped listings leave in the allocator back to the
// system. glibc keeps a freed block in the arena of the thread that made it
// and returns an arena's pages only from its top, while a listing's entries
// are made on the I/O pool's workers, each with an arena of its own: once a
// pane drops a large listing, its memory stays resident, scattered over
// those arenas, and every visit to a large folder adds to it. A trim walks
// every arena and releases each page that holds no block in use, except at
// the top of a worker's arena, which MallocArenas keeps small instead.
// GUI thread only; the trim itself runs on the I/O pool.
class HeapTrimmer : public QObject
{
    Q_OBJECT

public:
    // trim runs on a worker; malloc_trim(0) when empty. The trimmer must
    // outlive the trims it started.
    explicit HeapTrimmer(std::function<void()> trim = {}, QObject* parent = nullptr);
    // Created on first use, never destroyed: a trim may outlive any caller.
    static HeapTrimmer& shared();

    // Trims once the events queued now have run, so that views still
    // showing the dropped rows let go of them first. Requests made before
    // the trim starts share it; one made while it runs gets another after it.
    void requestTrim();
    // Whether a requested trim has not finished yet.
    bool isBusy() const { return m_pending || m_running; }

Q_SIGNALS:
    // The last requested trim finished.
    void settled();

private:
    void start();
    void finish();

    const std::function<void()> m_trim;
    bool m_pending = false;
    bool m_running = false;
};
