#include "Quillmast/model/search/SpotlightRun.h"

#include "Quillmast/model/search/PoolChunkRun.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// Files a thread reads before it looks for more.
constexpr std::size_t kFilesPerChunk = 32;

}  // namespace

SpotlightRun::SpotlightRun(SpotlightPredicate predicate, QString folder, qint64 maxResults,
                           std::optional<Index> index, std::shared_ptr<TransferCancellationToken> token,
                           Continuation continuation)
    : m_predicate(std::move(predicate))
    , m_folder(std::move(folder))
    , m_maxResults(maxResults)
    , m_index(std::move(index))
    , m_token(std::move(token))
    , m_continuation(std::move(continuation))
{
}

void SpotlightRun::run()
{
    if (m_index) {
        locate();
    } else {
        const FileDescriptor root(
            ::open(PathCodec::encode(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root.isValid() && !mustStop())
            walk(root.get(), m_folder);
    }
    m_continuation.finish();
}

QString SpotlightRun::locatePattern(const QString& folder)
{
    static const QString special = QStringLiteral("\\.[]()*+?{}|^$");
    QString pattern = QStringLiteral("^");
    for (const QChar c : folder == QLatin1String("/") ? QString() : folder) {
        if (special.contains(c))
            pattern.append(QLatin1Char('\\'));
        pattern.append(c);
    }
    return pattern + QLatin1Char('/');
}

bool SpotlightRun::mustStop() const
{
    return m_token->isCancelled() || m_continuation.isCancelled() || m_count >= m_maxResults;
}

bool SpotlightRun::yieldByName(std::vector<SearchResult> hits)
{
    std::stable_sort(hits.begin(), hits.end(), [](const SearchResult& a, const SearchResult& b) {
        return naturalCompare(a.item().name(), b.item().name()) < 0;
    });
    for (SearchResult& hit : hits) {
        if (mustStop())
            return false;
        ++m_count;
        m_continuation.yield(std::move(hit));
    }
    return !mustStop();
}

bool SpotlightRun::walk(int folderFd, const QString& folderPath)
{
    std::vector<QByteArray> names;
    try {
        names = DirectoryReader::names(folderFd, folderPath, false);
    } catch (...) {
        // A folder that cannot be read is not in the index either.
        return !mustStop();
    }
    std::vector<QByteArray> folders;
    std::vector<SearchResult> hits = folderHits(folderFd, folderPath, names, folders);
    if (mustStop())
        return false;
    if (!yieldByName(std::move(hits)))
        return false;
    for (const QByteArray& name : folders) {
        const FileDescriptor folder(
            ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.isValid() && !walk(folder.get(), LocalPath::child(folderPath, PathCodec::decode(name))))
            return false;
    }
    return true;
}

std::vector<SearchResult> SpotlightRun::folderHits(int folderFd, const QString& folderPath,
                                                   const std::vector<QByteArray>& names,
                                                   std::vector<QByteArray>& folders) const
{
    std::vector<std::optional<SearchResult>> found(names.size());
    std::vector<char> isFolder(names.size(), false);
    // One status per entry tells the predicate its rows and the walk its folders.
    const auto take = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end && !mustStop(); ++i) {
            struct stat status
            {
            };
            if (::fstatat(folderFd, names[i].constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isFolder[i] = S_ISDIR(status.st_mode);
            found[i] = m_predicate.hit(LocalPath::child(folderPath, PathCodec::decode(names[i])), status);
        }
    };
    // Reading every file's text is the work: a few threads share a folder's
    // files a batch at a time, and the hits are put in order by name afterwards.
    if (m_predicate.searchesContent())
        PoolChunkRun::run(found.size(), kFilesPerChunk, take);
    else
        take(0, found.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (isFolder[i])
            folders.push_back(names[i]);
    }
    std::vector<SearchResult> hits;
    for (const std::optional<SearchResult>& one : found) {
        if (one)
            hits.push_back(*one);
    }
    return hits;
}

void SpotlightRun::locate()
{
    ProcessRequest request;
    request.program = m_index->plocate;
    request.arguments = {QStringLiteral("--database"), m_index->database,    QStringLiteral("--regex"),
                         QStringLiteral("--null"),     QStringLiteral("--"), locatePattern(m_folder)};
    request.keepOutput = false;
    request.onOutput = [this](const QByteArray& chunk) { takeLocated(chunk); };
    try {
        const TransferScope scope(m_token, nullptr);
        ProcessRunner::runToEnd(request);
    } catch (...) {
        // The index source reports no error: a plocate that cannot start finds nothing.
        return;
    }
    if (!m_pending.isEmpty())
        takeLocated(QByteArray(1, '\0'));
}

void SpotlightRun::takeLocated(const QByteArray& chunk)
{
    if (mustStop()) {
        // Ends plocate instead of waiting for output nobody reads.
        m_token->cancel();
        return;
    }
    m_pending.append(chunk);
    const qsizetype complete = m_pending.lastIndexOf('\0') + 1;
    std::vector<SearchResult> hits;
    for (const QByteArray& record : QByteArrayView(m_pending).first(complete).toByteArray().split('\0')) {
        const QString path = PathCodec::decode(record);
        if (!record.isEmpty() && isVisibleBelow(path)) {
            if (std::optional<SearchResult> hit = m_predicate.hit(path))
                hits.push_back(std::move(*hit));
        }
    }
    m_pending.remove(0, complete);
    if (!yieldByName(std::move(hits)))
        m_token->cancel();
}

bool SpotlightRun::isVisibleBelow(const QString& path) const
{
    const qsizetype start = m_folder == QLatin1String("/") ? 1 : m_folder.size() + 1;
    if (!path.startsWith(m_folder) || path.size() <= start || path[start - 1] != QLatin1Char('/'))
        return false;
    return !path.sliced(start).startsWith(QLatin1Char('.'))
        && !path.sliced(start).contains(QStringLiteral("/."));
}
