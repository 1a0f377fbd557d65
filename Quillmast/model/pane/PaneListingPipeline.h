#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileItem.h"

#include <QHash>

#include <qcoro/qcorotask.h>

#include <memory>

class PaneManager;
class RefreshTask;

// Fills a pane from its provider: lists the current folder (or, in the flat
// view of the local disk, the tree below it), publishes growing portions
// while a long listing arrives, sorts large listings off the GUI thread, and
// at the end restores selection and cursor by path and posts
// paneStateDidChange. A listing that a newer one overtook publishes nothing
// more and leaves the pane to the newer one.
class PaneListingPipeline
{
public:
    explicit PaneListingPipeline(PaneManager& pane);
    // Stops the streams still being read.
    ~PaneListingPipeline();
    PaneListingPipeline(const PaneListingPipeline&) = delete;
    PaneListingPipeline& operator=(const PaneListingPipeline&) = delete;

    // Runs a listing under task without waiting, and marks the task
    // finished at its end.
    void start(std::shared_ptr<RefreshTask> task);
    // One listing; a null task is stopped only by a newer listing. Never throws.
    QCoro::Task<> run(std::shared_ptr<RefreshTask> task);
    // One listing, then automatic reconnection when it lost its connection.
    QCoro::Task<> runWithReconnection(std::shared_ptr<RefreshTask> task);

private:
    struct Listing;

    AsyncStream<FileItem> openStream() const;
    bool isCurrent(const Listing& listing) const;
    bool isPublicationDue(const Listing& listing) const;
    void startStaleRowsTimer(qint64 generation);
    QCoro::Task<bool> publishPortion(Listing& listing);
    QCoro::Task<> finish(Listing& listing);
    void updateGitState();
    void fail(const Listing& listing, std::exception_ptr failure);
    void end(const Listing& listing);

    PaneManager& m_pane;
    // The streams being read, by listing generation.
    QHash<qint64, AsyncStream<FileItem>> m_openStreams;
};
