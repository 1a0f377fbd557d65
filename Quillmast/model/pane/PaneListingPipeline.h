#pragma once

#include "Quillmast/model/pane/ListingNameOrder.h"
#include "Quillmast/model/pane/NameSortKeys.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class RefreshTask;
class TessalProvider;

// Reads one folder of a provider (or, in the flat view of the local disk,
// the tree below it) for a listing generation: hands out growing portions
// while a long listing arrives and returns what it read. A listing that a
// newer generation overtook stops reading and comes back discarded.
// GUI thread only.
class PaneListingPipeline : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        std::shared_ptr<TessalProvider> provider;
        QString path;
        qint64 generation = 0;
        bool showHiddenFiles = false;
        FlatViewMode flatViewMode = FlatViewMode::off;
        int flatViewMaxDepth = 0;
        struct NameSort
        {
            SortOrder order = SortOrder::ascending;
            FolderPlacement placement = FolderPlacement::top;
        };
        // The rows' sort when it goes by name alone: a provider that can is
        // then asked for its first rows first.
        std::optional<NameSort> nameSort;
        // Cancels the reading; none means only a newer generation stops it.
        std::shared_ptr<RefreshTask> task;
    };
    // A listing stopped by its task or its publisher is cancelled; one
    // overtaken by a newer generation is discarded, whatever else befell it.
    enum class Outcome { finished, cancelled, discarded, failed };
    struct Result
    {
        Outcome outcome = Outcome::finished;
        // Everything read, also when the listing did not finish.
        QList<FileItem> items;
        // The name key of each item, made on a worker as the items arrived,
        // so that no sort of the listing makes one again.
        NameSortKeys nameKeys;
        qint64 totalSize = 0;
        qint64 count = 0;
        // Only for a failure.
        std::optional<TessalError> error;
    };
    // The newest generation of the pane's listings.
    using LatestGeneration = std::function<qint64()>;
    // Shows a portion (all items read so far, their name keys and their
    // total size); false stops the reading. Without one the listing shows
    // nothing until its end.
    using PortionSink
        = std::function<QCoro::Task<bool>(QList<FileItem> items, NameSortKeys nameKeys, qint64 totalSize)>;

    PaneListingPipeline(Clock& clock, LatestGeneration latestGeneration, QObject* parent = nullptr);
    // Stops the streams still being read.
    ~PaneListingPipeline() override;

    QCoro::Task<Result> list(Request request, PortionSink publish);

    // What a failure of a listing of path tells the user.
    static TessalError describeFailure(std::exception_ptr failure, const QString& path);

private:
    struct Reading;

    // With the order it reads in, when it is the rows' name order.
    static AsyncStream<FileItem> openStream(const Request& request, std::optional<ListingNameOrder>& order);
    bool isPublicationDue(const Reading& reading) const;

    Clock& m_clock;
    LatestGeneration m_latestGeneration;
    // The streams being read, by listing generation.
    QHash<qint64, AsyncStream<FileItem>> m_openStreams;
};
