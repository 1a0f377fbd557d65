#pragma once

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/IgnoreRules.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"
#include "Quillmast/model/search/SearchResult.h"
#include "TessalCore/core/AsyncStream.h"

#include <QByteArray>
#include <QDateTime>

#include <atomic>
#include <memory>
#include <optional>

// One walk of the deep search: depth-first, each folder before its
// contents, siblings in the file system's order, never into links, through
// open folder descriptors (one per level). Blocking; runs on the I/O pool.
class DeepSearchWalk
{
public:
    using Continuation = AsyncStream<SearchResult>::Continuation;

    DeepSearchWalk(QString query, ExtendedSearchOptions options, std::shared_ptr<std::atomic_bool> cancelled,
                   Continuation continuation);

    void run(const QString& folder);

private:
    struct Entry
    {
        QString path;
        QString name;
        bool isDirectory = false;
        std::optional<qint64> size;
        std::optional<QDateTime> modified;
    };

    // False once the walk must stop.
    bool walkFolder(int folderFd, const QString& folderPath);
    bool visit(int folderFd, const QByteArray& rawName, const QString& folderPath);
    bool reportFolder(const Entry& entry);
    bool reportFile(const Entry& entry);
    bool passesFilters(const Entry& entry) const;
    bool yield(SearchResult result);
    bool shouldStop() const;

    const ExtendedSearchOptions m_options;
    const SearchQueryMatcher m_matcher;
    const QString m_lowerQuery;
    const std::shared_ptr<std::atomic_bool> m_cancelled;
    const Continuation m_continuation;
    std::optional<IgnoreRules> m_ignoreRules;
    qint64 m_count = 0;
};
