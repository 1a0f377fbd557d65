/*
 * Funnels change signals from the location, row, load and option models into one scheduling call.
 * That call sets two flags and queues at most one pass through the event loop; the pass clears the
 * flags and emits either a full reload or a row refresh. It touches no rows itself, so the
 * redrawing is left to whoever is connected to those signals.
 */
#include "Quillmast/model/paneview/PaneViewUpdater.h"

#include "Quillmast/model/pane/PaneListingOptions.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"

PaneViewUpdater::PaneViewUpdater(const PaneLocation& location, const PaneRowState& rows,
                                 const PaneLoadState& load, const PaneListingOptions& options,
                                 QObject* parent)
    : QObject(parent)
{
    const auto full = [this] { scheduleViewUpdate(true); };
    const auto changedRows = [this] { scheduleViewUpdate(false); };
    for (const auto signal : {&PaneLocation::currentPathChanged, &PaneLocation::tabsChanged,
                              &PaneLocation::activeTabIndexChanged})
        connect(&location, signal, this, full);
    for (const auto signal :
         {&PaneRowState::filteredItemsChanged, &PaneRowState::gitSnapshotChanged,
          &PaneRowState::viewModeChanged, &PaneRowState::sortKeyChanged, &PaneRowState::sortOrderChanged})
        connect(&rows, signal, this, full);
    connect(&load, &PaneLoadState::isLoadingChanged, this, full);
    connect(&load, &PaneLoadState::errorChanged, this, full);
    connect(&options, &PaneListingOptions::flatViewModeChanged, this, full);
    connect(&rows, &PaneRowState::cursorIndexChanged, this, changedRows);
    connect(&rows, &PaneRowState::selectedIndicesChanged, this, changedRows);
}

void PaneViewUpdater::scheduleViewUpdate(bool full)
{
    // Raised before the early return, so a full request still upgrades a row refresh that is
    // already queued: calls with false, true, false end in one fullReloadDue.
    if (full)
        m_pendingFullReload = true;
    if (m_viewUpdateScheduled)
        return;
    m_viewUpdateScheduled = true;
    QMetaObject::invokeMethod(this, &PaneViewUpdater::runPass, Qt::QueuedConnection);
}

void PaneViewUpdater::runPass()
{
    // Both flags are reset before emitting. A slot that changes the model then queues a fresh
    // pass, whereas clearing them afterwards would wipe out its request.
    m_viewUpdateScheduled = false;
    const bool full = m_pendingFullReload;
    m_pendingFullReload = false;
    if (full)
        Q_EMIT fullReloadDue();
    else
        Q_EMIT rowRefreshDue();
}
