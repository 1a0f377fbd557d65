#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class NotificationCenter;
class PaneListingOptions;
class PaneListingPipeline;
class PaneLiveRefresh;
class PaneLoadState;
class PaneLocation;
class QObject;
class PaneRowState;
class PaneVirtualListing;
class RefreshTask;
class RestoredConnections;
class TessalError;

// Lists a pane's folder into its rows: starts a new listing generation,
// connects a restored tab first, shows the portions the pipeline reads,
// and at the end restores selection and cursor by path, follows the Git
// state and the folder watch, and posts paneStateDidChange. A listing that a
// newer one overtook leaves the pane to the newer one. GUI thread only.
class PaneRefresher
{
public:
    struct Parts
    {
        PaneLocation& location;
        PaneRowState& rows;
        PaneLoadState& load;
        PaneListingOptions& options;
        RestoredConnections& restored;
        PaneVirtualListing& virtualListing;
        PaneLiveRefresh& liveRefresh;
    };

    // What follows each listing of the current folder: the automatic reconnection.
    using AfterListing = std::function<QCoro::Task<>(std::shared_ptr<RefreshTask>)>;

    // pane posts the pane's notifications and ends with it. The previous
    // folder's rows stay for staleRowsDelay while a new folder lists.
    PaneRefresher(QObject& pane, Parts parts, AfterListing afterListing, NotificationCenter& notifications,
                  Clock& clock, std::chrono::milliseconds staleRowsDelay);
    ~PaneRefresher();
    PaneRefresher(const PaneRefresher&) = delete;
    PaneRefresher& operator=(const PaneRefresher&) = delete;

    // One listing of path, the folder shown; a null task is stopped only by
    // a newer listing. Never throws.
    QCoro::Task<> run(std::shared_ptr<RefreshTask> task, QString path);
    // Cancels the running listing and lists the current folder anew; the
    // handle may be awaited or ignored.
    std::shared_ptr<RefreshTask> start();
    // One listing of the current folder, then what follows it. Never throws.
    QCoro::Task<> listCurrentFolder(std::shared_ptr<RefreshTask> task);

private:
    struct Listing;

    bool isCurrent(const Listing& listing) const;
    void startStaleRowsTimer(qint64 generation);
    QCoro::Task<> finish(Listing& listing);
    void updateGitState();
    void fail(const Listing& listing, const TessalError& error);
    void end(Listing& listing);

    QObject& m_pane;
    Parts m_parts;
    AfterListing m_afterListing;
    NotificationCenter& m_notifications;
    std::chrono::milliseconds m_staleRowsDelay;
    std::unique_ptr<PaneListingPipeline> m_pipeline;
};
