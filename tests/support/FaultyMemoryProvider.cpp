/*
 * Keeps a whole file tree in one hash from absolute path to node; a folder has no list of
 * children, so listing, copying, moving and removing find them by comparing path strings. Public
 * operations take m_mutex, check their arguments, consult the fault settings and then change the
 * hash. Streamed transfers release the mutex between pieces, so a hook or another thread can act
 * in the middle. The mutex is not recursive, so a method that holds it may call only the private
 * helpers that expect it held.
 */
#include "tests/support/FaultyMemoryProvider.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>

namespace test {

namespace {

// "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, which loops over paths have to
// allow for.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The added slash keeps "/ab" from counting as below "/a". The root needs its own case because "/"
// plus a slash would match nothing but "//". A path is not below itself.
bool isBelow(const QString& path, const QString& folder)
{
    return folder == QLatin1String("/") ? path != folder : path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

FaultyMemoryProvider::FaultyMemoryProvider()
{
    // The root must be there from the start and stay: the walk up through the parents in mkdir()
    // ends at it and would otherwise never end.
    m_nodes.insert(QStringLiteral("/"), {Node::Kind::folder, {}, {}});
}

FaultyMemoryProvider::~FaultyMemoryProvider()
{
    // Ends the watches still open, so their readers are not left with a stream that has no end.
    for (const auto& list : std::as_const(m_watches))
        for (const auto& continuation : list)
            continuation.finish();
}

void FaultyMemoryProvider::addFolder(const QString& path)
{
    // Recursive, so an existing folder is accepted and missing parents are made; a file or link at
    // path still throws alreadyExists.
    mkdir(path, true);
}

void FaultyMemoryProvider::addFile(const QString& path, const QByteArray& content)
{
    // Must come before the lock, since mkdir() takes the same mutex.
    addFolder(parentOf(path));
    std::lock_guard lock(m_mutex);
    // Replaces whatever path held and goes past countWrite(), so set-up neither uses up nor
    // triggers a failWrite().
    m_nodes.insert(path, {Node::Kind::file, content, {}});
}

void FaultyMemoryProvider::addLink(const QString& path, const QString& target)
{
    addFolder(parentOf(path));
    std::lock_guard lock(m_mutex);
    m_nodes.insert(path, {Node::Kind::link, {}, target});
}

std::optional<QByteArray> FaultyMemoryProvider::contentOf(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto node = m_nodes.constFind(path);
    if (node == m_nodes.cend() || node->kind != Node::Kind::file)
        return std::nullopt;
    return node->content;
}

QStringList FaultyMemoryProvider::paths() const
{
    std::lock_guard lock(m_mutex);
    QStringList all = m_nodes.keys();
    all.removeAll(QStringLiteral("/"));
    // The hash has no fixed order, so without sorting a test could not compare the list.
    all.sort();
    return all;
}

void FaultyMemoryProvider::failWrite(int writeCount)
{
    std::lock_guard lock(m_mutex);
    // Stored as an absolute count: after 3 writes, failWrite(1) stores 4, which the next write
    // reaches. The initial 0 never matches, because the counter is at least 1 when it is compared.
    m_failingWrite = m_writes + writeCount;
}

void FaultyMemoryProvider::failRemoval(const QString& path, int errorNumber, int times)
{
    std::lock_guard lock(m_mutex);
    m_failingRemovals.insert(path, {errorNumber, times});
}

void FaultyMemoryProvider::reportWrongSize(const QString& path, qint64 delta)
{
    std::lock_guard lock(m_mutex);
    // Stays in force until replaced, and shows in ls() and search() too, since they build their
    // items through itemOf() as stat() does.
    m_sizeErrors.insert(path, delta);
}

void FaultyMemoryProvider::failStat(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_failingStats.append(path);
}

void FaultyMemoryProvider::setPieceBytes(qsizetype bytes)
{
    std::lock_guard lock(m_mutex);
    // At least 1, because readStream() advances by this amount and would never finish with 0.
    m_pieceBytes = std::max<qsizetype>(bytes, 1);
}

void FaultyMemoryProvider::setPieceHook(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_pieceHook = std::move(hook);
}

int FaultyMemoryProvider::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

bool FaultyMemoryProvider::isConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_connected;
}

void FaultyMemoryProvider::connect()
{
    std::lock_guard lock(m_mutex);
    m_connected = true;
}

void FaultyMemoryProvider::disconnect()
{
    std::lock_guard lock(m_mutex);
    m_connected = false;
}

FileItem FaultyMemoryProvider::itemOf(const QString& path, const Node& node) const
{
    FileItem item;
    item.setPath(path);
    item.setName(nameOf(path));
    item.setDirectory(node.kind == Node::Kind::folder);
    item.setSymlink(node.kind == Node::Kind::link);
    // The delta touches files only: 10 bytes with a delta of -3 report 7, while folders and links
    // report 0. A path without a delta gets 0 added.
    item.setSize(node.kind == Node::Kind::file ? node.content.size() + m_sizeErrors.value(path) : 0);
    item.setHidden(item.name().startsWith(QLatin1Char('.')));
    // One fixed time for every item, so dates do not change from run to run.
    item.setModificationDate(QDateTime::fromSecsSinceEpoch(1700000000));
    return item;
}

// Called with the lock held.
void FaultyMemoryProvider::requireFolder(const QString& path) const
{
    const auto node = m_nodes.constFind(path);
    if (node == m_nodes.cend())
        throw TessalError::notFound(path);
    // A link is refused here even if its target is a folder, as links are not followed.
    if (node->kind != Node::Kind::folder)
        throw TessalError::notADirectory(path);
}

// Called with the lock held.
void FaultyMemoryProvider::countWrite(const QString& path)
{
    // Counted before the comparison, so the failing write counts too and the fault fires once; the
    // write after it succeeds. Callers come here after their own checks, so a refused call is not
    // counted.
    ++m_writes;
    if (m_writes == m_failingWrite)
        throw TessalError::unknown(PlatformError::fromErrno(EIO, path));
}

void FaultyMemoryProvider::beforePiece() const
{
    // The hook is copied and run without the lock, so it may call back into this provider without
    // a deadlock.
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_pieceHook;
    }
    if (hook)
        hook();
    // Checked after the hook, so a pause or cancel made by the hook takes effect before this very
    // piece.
    if (const auto token = TransferCancellationToken::current()) {
        token->waitWhilePaused();
        // Checked after the wait, so a transfer cancelled while paused stops here instead of going
        // on.
        if (token->isCancelled())
            throw TessalError::operationCancelled();
    }
}

// Called with the lock held: path and everything below it.
QStringList FaultyMemoryProvider::subtree(const QString& path) const
{
    // The path itself comes first whether or not it exists, so a size above 1 means there is
    // something below it. The rest follow in hash order.
    QStringList found{path};
    for (auto node = m_nodes.cbegin(); node != m_nodes.cend(); ++node) {
        if (isBelow(node.key(), path))
            found.append(node.key());
    }
    return found;
}

AsyncStream<FileItem> FaultyMemoryProvider::ls(const QString& path, bool includeHidden)
{
    auto [stream, continuation] = AsyncStream<FileItem>::make();
    std::lock_guard lock(m_mutex);
    try {
        // A bad path is reported through the stream and not thrown to the caller.
        requireFolder(path);
    } catch (const TessalError& error) {
        continuation.fail(error);
        return std::move(stream);
    }
    for (auto node = m_nodes.cbegin(); node != m_nodes.cend(); ++node) {
        // The first test matters for the root, which is its own parent and would otherwise list
        // itself.
        if (node.key() == path || parentOf(node.key()) != path)
            continue;
        const FileItem item = itemOf(node.key(), node.value());
        if (includeHidden || !item.isHidden())
            continuation.yield(item);
    }
    continuation.finish();
    return std::move(stream);
}

void FaultyMemoryProvider::mkdir(const QString& path, bool recursive)
{
    std::lock_guard lock(m_mutex);
    const auto existing = m_nodes.constFind(path);
    if (existing != m_nodes.cend()) {
        if (recursive && existing->kind == Node::Kind::folder)
            return;
        throw TessalError::alreadyExists(path);
    }
    QStringList missing{path};
    // Collects missing folders from the bottom up: for "/a/b/c" with only "/a" present, the list
    // becomes "/a/b", "/a/b/c".
    for (QString parent = parentOf(path); !m_nodes.contains(parent); parent = parentOf(parent)) {
        if (!recursive)
            throw TessalError::notFound(parent);
        missing.prepend(parent);
    }
    // The nearest existing ancestor must be a folder; this is checked before the first insert, so
    // a refused call creates nothing.
    requireFolder(parentOf(missing.first()));
    for (const QString& folder : std::as_const(missing))
        m_nodes.insert(folder, {Node::Kind::folder, {}, {}});
}

void FaultyMemoryProvider::cp(const QString& source, const QString& destination, bool overwrite,
                              const ProgressCallback& progress)
{
    std::lock_guard lock(m_mutex);
    if (!m_nodes.contains(source))
        throw TessalError::notFound(source);
    if (m_nodes.contains(destination)) {
        if (!overwrite || source == destination)
            throw TessalError::alreadyExists(destination);
        // An overwrite replaces the whole tree at destination; the two are not merged.
        for (const QString& old : subtree(destination))
            m_nodes.remove(old);
    }
    requireFolder(parentOf(destination));
    // A copy counts as one write, however many items it holds.
    countWrite(destination);
    // Swaps the leading source path for the destination: copying "/a" to "/x" turns "/a/b" into
    // "/x" plus "/b". subtree() returns a separate list, so the hash can change during the loop.
    for (const QString& path : subtree(source))
        m_nodes.insert(destination + path.mid(source.size()), m_nodes.value(path));
    // One report of 1 out of 1, not real byte numbers. It runs with the lock held, so the callback
    // must not call this provider.
    if (progress) {
        OperationProgress done;
        done.bytesCompleted = done.bytesTotal = 1;
        done.filesCompleted = done.filesTotal = 1;
        progress(done);
    }
}

void FaultyMemoryProvider::mv(const QString& source, const QString& destination, bool overwrite,
                              const ProgressCallback& progress)
{
    // A move reports no progress and does not go through countWrite(), so failWrite() does not
    // affect it.
    Q_UNUSED(progress);
    std::lock_guard lock(m_mutex);
    if (!m_nodes.contains(source))
        throw TessalError::notFound(source);
    if (m_nodes.contains(destination)) {
        if (!overwrite || source == destination)
            throw TessalError::alreadyExists(destination);
        for (const QString& old : subtree(destination))
            m_nodes.remove(old);
    }
    requireFolder(parentOf(destination));
    for (const QString& path : subtree(source))
        m_nodes.insert(destination + path.mid(source.size()), m_nodes.take(path));
}

void FaultyMemoryProvider::rm(const QString& path, bool recursive)
{
    std::lock_guard lock(m_mutex);
    // The root cannot be removed, and asking for it gives the same error as a missing path.
    if (!m_nodes.contains(path) || path == QLatin1String("/"))
        throw TessalError::notFound(path);
    const QStringList doomed = subtree(path);
    // An empty folder can go without recursive; one with contents cannot.
    if (doomed.size() > 1 && !recursive)
        throw TessalError::notAFile(path);
    for (auto fault = m_failingRemovals.begin(); fault != m_failingRemovals.end(); ++fault) {
        const QString& busy = fault.key();
        // A used-up fault stays in the hash with times at 0 and is skipped, so later removals go
        // through.
        if (fault->times < 1 || !doomed.contains(busy))
            continue;
        --fault->times;
        // Everything but the busy item and the folders that hold it goes.
        for (const QString& gone : doomed) {
            // With "/d/e/f" busy, removing "/d" takes "/d/g" away but keeps "/d", "/d/e" and
            // "/d/e/f".
            if (gone != busy && !isBelow(busy, gone))
                m_nodes.remove(gone);
        }
        throw TessalError::unknown(PlatformError::fromErrno(fault->errorNumber, busy));
    }
    for (const QString& gone : doomed)
        m_nodes.remove(gone);
}

QByteArray FaultyMemoryProvider::read(const QString& path)
{
    std::lock_guard lock(m_mutex);
    const auto node = m_nodes.constFind(path);
    if (node == m_nodes.cend())
        throw TessalError::notFound(path);
    if (node->kind != Node::Kind::file)
        throw TessalError::notAFile(path);
    return node->content;
}

void FaultyMemoryProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    std::lock_guard lock(m_mutex);
    const auto node = m_nodes.constFind(path);
    if (node != m_nodes.cend() && !overwrite)
        throw TessalError::alreadyExists(path);
    // Even overwrite does not replace a folder with a file; a link is replaced.
    if (node != m_nodes.cend() && node->kind == Node::Kind::folder)
        throw TessalError::notAFile(path);
    requireFolder(parentOf(path));
    countWrite(path);
    m_nodes.insert(path, {Node::Kind::file, data, {}});
}

FileItem FaultyMemoryProvider::stat(const QString& path)
{
    std::lock_guard lock(m_mutex);
    if (m_failingStats.contains(path))
        throw TessalError::connectionFailed(QStringLiteral("stat failed for ") + path);
    const auto node = m_nodes.constFind(path);
    if (node == m_nodes.cend())
        throw TessalError::notFound(path);
    return itemOf(path, *node);
}

void FaultyMemoryProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    // Works on the content as it was at the start, so a hook that changes the file does not affect
    // this stream. A missing path throws before the first piece.
    const QByteArray content = read(path);
    qsizetype pieceBytes;
    {
        std::lock_guard lock(m_mutex);
        pieceBytes = m_pieceBytes;
    }
    // 10 bytes in pieces of 4 go out as 4, 4 and 2; an empty file calls neither the hook nor the
    // sink.
    for (qsizetype start = 0; start < content.size(); start += pieceBytes) {
        beforePiece();
        sink(content.mid(start, pieceBytes));
    }
}

void FaultyMemoryProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    {
        // Refuses early, before the source is asked for data. The lock is then released for the
        // transfer, so write() repeats the checks on the state it finds at the end.
        std::lock_guard lock(m_mutex);
        if (m_nodes.contains(path) && !overwrite)
            throw TessalError::alreadyExists(path);
        requireFolder(parentOf(path));
    }
    // Gathered apart and stored in one step, so a failed or cancelled
    // write leaves no partial file, as the contract asks.
    QByteArray content;
    for (;;) {
        // Also runs before the call that returns the empty end piece, so three pieces mean four
        // runs of the hook. The source decides the piece sizes here.
        beforePiece();
        const QByteArray piece = source();
        if (piece.isEmpty())
            break;
        content.append(piece);
    }
    write(path, content, overwrite);
}

AsyncStream<FileItem> FaultyMemoryProvider::search(const QString& query, const QString& in,
                                                   const SearchOptions& options)
{
    auto [stream, continuation] = AsyncStream<FileItem>::make();
    std::lock_guard lock(m_mutex);
    int found = 0;
    QStringList keys = m_nodes.keys();
    // Sorted so that a maxResults limit keeps the same items on each run.
    keys.sort();
    for (const QString& path : std::as_const(keys)) {
        if (!isBelow(path, in) || (!options.recursive && parentOf(path) != in))
            continue;
        const FileItem item = itemOf(path, m_nodes.value(path));
        if (item.isHidden() && !options.includeHidden)
            continue;
        if (!item.name().contains(query, options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive))
            continue;
        continuation.yield(item);
        // With a limit of 0 or less nothing is counted and all matches are given.
        if (options.maxResults > 0 && ++found >= options.maxResults)
            break;
    }
    continuation.finish();
    return std::move(stream);
}

AsyncStream<FileSystemEvent> FaultyMemoryProvider::watch(const QString& path)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    std::lock_guard lock(m_mutex);
    // The stream stays open until unwatch() or the destructor ends it; several watches of one path
    // are kept side by side.
    m_watches[path].append(continuation);
    return std::move(stream);
}

void FaultyMemoryProvider::unwatch(const QString& path)
{
    QList<AsyncStream<FileSystemEvent>::Continuation> ended;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock but finished after it, so code that reacts to the end may call
        // the provider. An unknown path gives an empty list.
        ended = m_watches.take(path);
    }
    for (const auto& continuation : std::as_const(ended))
        continuation.finish();
}

}  // namespace test
