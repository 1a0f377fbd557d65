#pragma once

#include <QObject>

class PaneListingOptions;
class PaneLoadState;
class PaneLocation;
class PaneRowState;

// Turns the many changes of one pane model into few update passes of its
// view. A change only records which kind of pass it needs and queues one
// pass on the GUI thread; the pass then reads the model as it is by then.
// Listing, folder, loading, tabs, Git, flat-view, view-mode, error and
// sort changes ask for a full reload (a sort that leaves the rows in their
// order still moves the header's arrow); cursor and selection changes for a
// row refresh. Any number of changes before the queued pass runs end in that
// one pass, a full reload when any of them asked for one; a change during
// the pass queues the next.
class PaneViewUpdater : public QObject
{
    Q_OBJECT

public:
    PaneViewUpdater(const PaneLocation& location, const PaneRowState& rows, const PaneLoadState& load,
                    const PaneListingOptions& options, QObject* parent = nullptr);

    // Asks for a pass; full asks for a full reload.
    void scheduleViewUpdate(bool full);
    // A pass is queued and has not started.
    bool isScheduled() const { return m_viewUpdateScheduled; }

Q_SIGNALS:
    void fullReloadDue();
    void rowRefreshDue();

private:
    void runPass();

    bool m_pendingFullReload = false;
    bool m_viewUpdateScheduled = false;
};
