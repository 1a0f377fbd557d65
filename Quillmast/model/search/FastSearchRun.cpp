#include "Quillmast/model/search/FastSearchRun.h"

#include "Quillmast/model/search/ListedItem.h"
#include "Quillmast/model/search/RipgrepHit.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"
#include "Quillmast/model/search/SearchToolError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

namespace {

constexpr double kNameScore = 1.0;
constexpr double kContentScore = 1.5;
// What is kept of the tool's standard error: its reason, not a flood.
constexpr qsizetype kErrorCap = 4096;

}  // namespace

FastSearchRun::FastSearchRun(Kind kind, QString tool, QStringList arguments, QString folder,
                             qint64 maxResults, std::shared_ptr<TransferCancellationToken> token,
                             Continuation continuation, std::optional<UndecodableNames> undecodable)
    : m_kind(kind)
    , m_tool(std::move(tool))
    , m_arguments(std::move(arguments))
    , m_folder(std::move(folder))
    , m_maxResults(maxResults)
    , m_token(std::move(token))
    , m_continuation(std::move(continuation))
    , m_undecodable(std::move(undecodable))
    , m_records(kind == Kind::names ? ToolOutputRecords::Form::paths : ToolOutputRecords::Form::matchingLines)
{
}

void FastSearchRun::run()
{
    try {
        runTool(m_arguments);
        if (m_undecodable && !mustStop()) {
            m_inUndecodableRun = true;
            runTool(m_undecodable->arguments);
        }
    } catch (...) {
        m_continuation.finish(std::current_exception());
        return;
    }
    m_continuation.finish();
}

void FastSearchRun::runTool(const QStringList& arguments)
{
    ProcessRequest request;
    request.program = m_tool;
    request.arguments = arguments;
    request.keepOutput = false;
    request.streamCap = kErrorCap;
    request.onOutput = [this](const QByteArray& chunk) { take(chunk); };
    const TransferScope scope(m_token, nullptr);
    const ProcessResult result = ProcessRunner::runToEnd(request);
    if (const std::optional<ToolOutputRecords::Record> last = m_records.finish(); last && !mustStop())
        takeRecord(*last);
    // A search without matches (rg's 1) says nothing; fd keeps the folders
    // it cannot read to itself and rg is told to, so what a failing tool
    // writes is its refusal of the search as a whole.
    const bool refused = !m_stopped && result.terminatingSignal == 0 && result.exitCode != 0
        && !result.standardError.trimmed().isEmpty();
    if (refused)
        throw SearchToolError(m_tool, m_folder, result.standardError);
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
    // Ends the tool at once: one blocked writing into a pipe nobody reads would never exit.
    m_token->cancel();
}

void FastSearchRun::take(const QByteArray& chunk)
{
    if (!mustStop()) {
        for (const ToolOutputRecords::Record& record : m_records.feed(chunk)) {
            if (mustStop())
                break;
            takeRecord(record);
        }
    }
    if (mustStop())
        stop();
}

void FastSearchRun::takeRecord(const ToolOutputRecords::Record& record)
{
    if (m_kind == Kind::names)
        takeName(record.path);
    else
        takeContent(record.path, record.rest);
}

void FastSearchRun::takeName(QByteArrayView path)
{
    // fd marks a folder with a trailing slash.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path.isEmpty())
        return;
    const QString decoded = PathCodec::decode(path);
    if (m_inUndecodableRun && (m_seenPaths.contains(decoded) || !matchesUndecodable(decoded)))
        return;
    if (m_undecodable && !m_inUndecodableRun)
        m_seenPaths.insert(decoded);
    yield(decoded, kNameScore, std::nullopt, std::nullopt);
}

bool FastSearchRun::matchesUndecodable(const QString& path) const
{
    const QString name = path.section(QLatin1Char('/'), -1);
    return PathCodec::hasEscapedBytes(name) && m_undecodable->matcher->matchesName(name);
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
    const std::optional<FileItem> item = ListedItem::at(path);
    if (!item)
        return;
    ++m_count;
    m_continuation.yield(
        SearchResult(*item, score, std::move(context), line, std::nullopt, SearchResult::SearchSource::deep));
}
