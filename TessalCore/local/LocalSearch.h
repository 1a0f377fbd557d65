#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/SearchOptions.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

// A name search below a local folder, walking the tree depth first (a
// folder before its contents, in directory order). Names are matched as a
// substring, or as a regular expression with SearchOptions::regex (a pattern
// that does not compile falls back to the substring test); content is never
// read. Symbolic links are reported but never followed; unreadable folders
// are passed over. The walk stops after maxResults items (nothing at all for
// 0 or less) or when the consumer cancels the stream.
class LocalSearch
{
public:
    LocalSearch(QString query, QString folder, SearchOptions options);

    // Runs the search on the I/O pool; the stream fails with
    // TessalError::notFound(folder) when the folder cannot be read.
    static AsyncStream<FileItem> start(const QString& query, const QString& folder,
                                       const SearchOptions& options);

    // Walks the tree and yields each matching item to continuation.
    void run(const AsyncStream<FileItem>::Continuation& continuation) const;

    // Whether an entry name passes the name and type tests.
    bool matches(const QString& name) const;

private:
    bool nameMatches(const QString& name) const;
    bool typeMatches(const QString& name) const;

    QString m_query;
    QString m_folder;
    SearchOptions m_options;
    std::optional<QRegularExpression> m_pattern;
};
