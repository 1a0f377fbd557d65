#pragma once

#include "Quillmast/model/search/SearchResult.h"
#include "Quillmast/model/search/ToolOutputRecords.h"
#include "TessalCore/core/AsyncStream.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class SearchQueryMatcher;
class TransferCancellationToken;

// One run of fd or rg for the fast source: the tool runs under the run's
// own token, its NUL-separated output becomes hits as it arrives, and once
// reading stops (the limit reached, cancel(), or the consumer gone) the
// token ends the tool instead of waiting for it. A tool that exits with a
// failure and says why on its standard error (fd or rg refusing a pattern)
// ends the stream with a SearchToolError. Blocking; runs on the I/O pool.
class FastSearchRun
{
public:
    enum class Kind { names, content };
    using Continuation = AsyncStream<SearchResult>::Continuation;
    // A second run of the tool listing the names that hold bytes outside
    // ASCII, of which those that are no UTF-8 are matched here: fd's
    // patterns never match such a byte, ours take it as U+FFFD.
    struct UndecodableNames
    {
        QStringList arguments;
        std::shared_ptr<const SearchQueryMatcher> matcher;
    };

    FastSearchRun(Kind kind, QString tool, QStringList arguments, QString folder, qint64 maxResults,
                  std::shared_ptr<TransferCancellationToken> token, Continuation continuation,
                  std::optional<UndecodableNames> undecodable = std::nullopt);

    // Finishes the stream: normally, or with the error that kept the tool
    // from starting or that it refused the search with.
    void run();

private:
    void runTool(const QStringList& arguments);
    bool matchesUndecodable(const QString& path) const;
    void take(const QByteArray& chunk);
    void takeRecord(const ToolOutputRecords::Record& record);
    void takeName(QByteArrayView path);
    void takeContent(QByteArrayView path, QByteArrayView rest);
    void yield(const QString& path, double score, std::optional<QString> context, std::optional<qint64> line);
    bool mustStop() const;
    void stop();

    const Kind m_kind;
    const QString m_tool;
    const QStringList m_arguments;
    const QString m_folder;
    const qint64 m_maxResults;
    const std::shared_ptr<TransferCancellationToken> m_token;
    const Continuation m_continuation;
    const std::optional<UndecodableNames> m_undecodable;
    ToolOutputRecords m_records;
    // Content: the files hit so far. Names with a second run: the names the tool found.
    QSet<QString> m_seenPaths;
    bool m_inUndecodableRun = false;
    qint64 m_count = 0;
    bool m_stopped = false;
};
