#include "TessalCore/local/FolderListing.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/ParallelItemBuilder.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kTrashCategory = QStringLiteral("trash");

// The diagnostic lines of a listing of the user's Trash; silent for any other folder.
class TrashLines
{
public:
    TrashLines(const QString& path, DiagnosticLog& log)
        : m_path(path)
        , m_log(log)
        , m_enabled(path == AppPaths::trashFilesDir())
    {
    }

    void write(const QString& text) const
    {
        if (m_enabled)
            m_log.log(kTrashCategory, QStringLiteral("ls %1 %2").arg(m_path, text));
    }

    static QString describe(const PlatformError& error)
    {
        return QStringLiteral("%1#%2 %3").arg(error.domain).arg(error.code).arg(error.localizedDescription());
    }

private:
    QString m_path;
    DiagnosticLog& m_log;
    bool m_enabled;
};

// The folder itself, links followed: missing and not-a-folder are the
// listing's own verdicts; other failures are the read's.
std::shared_ptr<const FileDescriptor> openFolder(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        return std::make_shared<const FileDescriptor>(fd);
    const int error = errno;
    struct stat status;
    if (error == ENOTDIR && ::stat(encoded.constData(), &status) == 0)
        throw TessalError::notADirectory(path);
    if (error == ENOENT || error == ENOTDIR || error == ELOOP)
        throw TessalError::notFound(path);
    throw PlatformException(PlatformError::fromErrno(error, path));
}

ParallelItemBuilder::Sink streamSink(const FolderListing::Continuation& continuation)
{
    return {
        [&continuation] { return continuation.isCancelled(); },
        [&continuation](FileItem&& item, const QByteArray&) { return continuation.yield(std::move(item)); },
        [](const QString&, const PlatformError&) {},
    };
}

// The folder's names as read, the order wanted, and their texts where the
// order decoded them.
struct OrderedNames
{
    std::vector<QByteArray> names;
    std::vector<size_t> order;
    ParallelItemBuilder::TextOf textOf;
};

// The folder's names, in the order asked for when there is one.
OrderedNames namesInOrder(int folderFd, const QString& path, bool includeHidden, const EntryOrder& order)
{
    if (!order)
        return {DirectoryReader::names(folderFd, path, includeHidden), {}};
    DirectoryReader::Entries entries
        = DirectoryReader::entries(folderFd, path, includeHidden, order.namesRead());
    // Names and texts are looked up in the order as each record is built: a
    // pass over all of a large folder's names first would touch every one of
    // them before the first record could be handed out.
    std::vector<size_t> positions = order(entries.names, entries.types);
    return {std::move(entries.names), std::move(positions), order.decodedName()};
}

}  // namespace

void FolderListing::listFull(const QString& path, bool includeHidden, DiagnosticLog& log,
                             const Continuation& continuation, const EntryOrder& order)
{
    const TrashLines trash(path, log);
    try {
        auto folder = openFolder(path);
        OrderedNames ordered = namesInOrder(folder->get(), path, includeHidden, order);
        const qsizetype entryCount = qsizetype(ordered.names.size());
        trash.write(QStringLiteral("enumerated %1 entries (includeHidden=%2)")
                        .arg(entryCount)
                        .arg(includeHidden ? QStringLiteral("true") : QStringLiteral("false")));
        qsizetype skipped = 0;
        ParallelItemBuilder::Sink sink = streamSink(continuation);
        sink.skipped = [&](const QString& name, const PlatformError& error) {
            ++skipped;
            trash.write(QStringLiteral("skipped %1: %2").arg(name, TrashLines::describe(error)));
        };
        if (!ParallelItemBuilder::run(folder, path, std::move(ordered.names), LocalItemFactory::Detail::full,
                                      sink, std::move(ordered.order), std::move(ordered.textOf)))
            return;
        trash.write(QStringLiteral("yielded %1 items (%2 skipped)").arg(entryCount - skipped).arg(skipped));
    } catch (const PlatformException& failure) {
        trash.write(QStringLiteral("failed: ") + TrashLines::describe(failure.error()));
        throw LocalErrorMapper::listingError(failure.error(), path);
    } catch (const TessalError& error) {
        trash.write(QStringLiteral("failed: ") + error.errorDescription());
        throw;
    }
}

void FolderListing::listLight(const QString& path, bool includeHidden, const Continuation& continuation)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw TessalError::notFound(path);
    auto folder = std::make_shared<const FileDescriptor>(fd);
    std::vector<QByteArray> names;
    try {
        names = DirectoryReader::names(fd, path, includeHidden);
    } catch (const PlatformException& failure) {
        throw LocalErrorMapper::listingError(failure.error(), path);
    }
    ParallelItemBuilder::run(folder, path, std::move(names), LocalItemFactory::Detail::light,
                             streamSink(continuation));
}
