#pragma once

#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalItemFactory.h"

#include <functional>
#include <memory>
#include <vector>

struct PlatformError;

// Builds the records of one folder's entries. The status and attribute calls
// of a large folder are spread over a few I/O pool threads in chunks; the
// records are delivered on the calling thread in the entries' order. The
// calling thread builds chunks itself while it waits, so a busy pool slows a
// listing down but never stalls it.
class ParallelItemBuilder
{
public:
    struct Sink
    {
        // Asked before each entry; true stops the run.
        std::function<bool()> isCancelled;
        // Takes one record and its entry's name as read; false stops the run.
        std::function<bool(FileItem&& item, const QByteArray& entryName)> deliver;
        // An entry whose record could not be built, such as one that vanished.
        std::function<void(const QString& name, const PlatformError& error)> skipped;
    };

    // The text of names[index]. Called on any of the run's threads, also for
    // a moment after a stopped run.
    using TextOf = std::function<QString(size_t index)>;

    // Shares the folder's descriptor: pool threads may still hold it for a
    // moment after a stopped run. order holds the index of each name in
    // the order wanted, or nothing for the names' own order. textOf gives
    // each name decoded, or is empty, and then each is decoded here.
    // Answers false when the run was stopped.
    static bool run(std::shared_ptr<const FileDescriptor> folder, const QString& folderPath,
                    std::vector<QByteArray> names, LocalItemFactory::Detail detail, const Sink& sink,
                    std::vector<size_t> order = {}, TextOf textOf = {});
};
