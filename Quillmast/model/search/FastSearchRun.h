#pragma once

#include "Quillmast/model/search/SearchResult.h"
#include "Quillmast/model/search/ToolOutputRecords.h"
#include "TessalCore/core/AsyncStream.h"

#include <QSet>
#include <QStringList>

#include <memory>

class TransferCancellationToken;

// One run of fd or rg for the fast source: the tool runs under the run's
// own token, its NUL-separated output becomes hits as it arrives, and once
// reading stops (the limit reached, cancel(), or the consumer gone) the
// token ends the tool instead of waiting for it. Blocking; runs on the I/O pool.
class FastSearchRun
{
public:
    enum class Kind { names, content };
    using Continuation = AsyncStream<SearchResult>::Continuation;

    FastSearchRun(Kind kind, QString tool, QStringList arguments, qint64 maxResults,
                  std::shared_ptr<TransferCancellationToken> token, Continuation continuation);

    // Finishes the stream: normally, or with the error that kept the tool from starting.
    void run();

private:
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
    const qint64 m_maxResults;
    const std::shared_ptr<TransferCancellationToken> m_token;
    const Continuation m_continuation;
    ToolOutputRecords m_records;
    QSet<QString> m_seenPaths;
    qint64 m_count = 0;
    bool m_stopped = false;
};
