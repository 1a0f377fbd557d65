#include "Quillmast/model/search/FastSearchRun.h"

#include "Quillmast/model/search/RipgrepHit.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

namespace {

constexpr double kNameScore = 1.0;
constexpr double kContentScore = 1.5;

std::optional<FileItem> itemAt(const QString& path)
{
    try {
        return FileItem::from(path);
    } catch (...) {
        // A path gone or unreadable since the tool printed it is passed over.
        return std::nullopt;
    }
}

}  // namespace

FastSearchRun::FastSearchRun(Kind kind, QString tool, QStringList arguments, qint64 maxResults,
                             std::shared_ptr<TransferCancellationToken> token, Continuation continuation)
    : m_kind(kind)
    , m_tool(std::move(tool))
    , m_arguments(std::move(arguments))
    , m_maxResults(maxResults)
    , m_token(std::move(token))
    , m_continuation(std::move(continuation))
{
}

void FastSearchRun::run()
{
    ProcessRequest request;
    request.program = m_tool;
    request.arguments = m_arguments;
    request.keepOutput = false;
    request.onOutput = [this](const QByteArray& chunk) { take(chunk); };
    try {
        const TransferScope scope(m_token, nullptr);
        ProcessRunner::runToEnd(request);
    } catch (...) {
        m_continuation.finish(std::current_exception());
        return;
    }
    takeRecords(true);
    m_continuation.finish();
}

bool FastSearchRun::mustStop() const
{
    return m_stopped || m_token->isCancelled() || m_continuation.isCancelled() || m_count >= m_maxResults;
}

void FastSearchRun::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_pending.clear();
    // Ends the tool at once: one blocked writing into a pipe nobody reads would never exit.
    m_token->cancel();
}

void FastSearchRun::take(const QByteArray& chunk)
{
    if (mustStop()) {
        stop();
        return;
    }
    m_pending.append(chunk);
    takeRecords(false);
    if (mustStop())
        stop();
}

void FastSearchRun::takeRecords(bool atEnd)
{
    qsizetype at = 0;
    while (at < m_pending.size() && !mustStop()) {
        const qsizetype length = takeRecord(QByteArrayView(m_pending).sliced(at), atEnd);
        if (length < 0)
            break;
        at += length;
    }
    m_pending.remove(0, at);
}

qsizetype FastSearchRun::takeRecord(QByteArrayView bytes, bool atEnd)
{
    const qsizetype pathEnd = bytes.indexOf('\0');
    if (m_kind == Kind::names) {
        if (pathEnd < 0 && !atEnd)
            return -1;
        const qsizetype length = pathEnd < 0 ? bytes.size() : pathEnd;
        takeName(bytes.first(length));
        return pathEnd < 0 ? length : length + 1;
    }
    if (pathEnd < 0)
        return atEnd ? bytes.size() : -1;
    const qsizetype lineEnd = bytes.indexOf('\n', pathEnd + 1);
    if (lineEnd < 0 && !atEnd)
        return -1;
    const qsizetype end = lineEnd < 0 ? bytes.size() : lineEnd;
    takeContent(bytes.first(pathEnd), bytes.sliced(pathEnd + 1, end - pathEnd - 1));
    return lineEnd < 0 ? end : end + 1;
}

void FastSearchRun::takeName(QByteArrayView path)
{
    // fd marks a folder with a trailing slash.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (!path.isEmpty())
        yield(PathCodec::decode(path), kNameScore, std::nullopt, std::nullopt);
}

void FastSearchRun::takeContent(QByteArrayView path, QByteArrayView rest)
{
    const std::optional<RipgrepHit> hit = RipgrepHit::parse(path, rest);
    // Only the first matching line of each file counts, also when its item cannot be built.
    if (!hit || m_seenPaths.contains(hit->path))
        return;
    m_seenPaths.insert(hit->path);
    yield(hit->path, kContentScore, hit->context, hit->line);
}

void FastSearchRun::yield(const QString& path, double score, std::optional<QString> context,
                          std::optional<qint64> line)
{
    const std::optional<FileItem> item = itemAt(path);
    if (!item)
        return;
    ++m_count;
    m_continuation.yield(
        SearchResult(*item, score, std::move(context), line, std::nullopt, SearchResult::SearchSource::deep));
}
