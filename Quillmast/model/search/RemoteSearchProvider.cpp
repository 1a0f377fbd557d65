/*
 * Starts a remote search on the I/O pool and gives the caller its stream at once, then feeds hits
 * into that stream as the walk finds them. The pool task holds its own share of the provider,
 * because the walk keeps only a reference and the caller may let go first. A null provider gives a
 * stream that is already finished. The file also holds the table of extensions whose content is
 * searched.
 */
#include "Quillmast/model/search/RemoteSearchProvider.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/OfficeDocumentText.h"
#include "Quillmast/model/search/RemoteSearchWalk.h"
#include "Quillmast/model/search/SearchLog.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/runtime/IoPool.h"

#include <QSet>

AsyncStream<SearchResult> RemoteSearchProvider::search(std::shared_ptr<TessalProvider> provider,
                                                       const QString& query, const QString& folder,
                                                       const ExtendedSearchOptions& options) const
{
    auto [stream, continuation] = AsyncStream<SearchResult>::make();
    if (!provider) {
        continuation.finish();
        return stream;
    }
    ioPool()->start([provider = std::move(provider), query, folder, options, continuation = continuation] {
        try {
            // Caught here so that finish() below is reached even when the walk throws; the hits
            // yielded until then have already gone out.
            RemoteSearchWalk(*provider, query, options, continuation).run(folder);
        } catch (...) {
            qCDebug(lcSearch) << "search ended early in" << folder
                              << UserFacingError::ofCurrent().description;
            // The remote source reports no failure: what it found stands.
        }
        continuation.finish();
    });
    return stream;
}

bool RemoteSearchProvider::isTextExtension(const QString& extension)
{
    // Built on the first call. Initialisation of a function's static is thread-safe, so walks on
    // several pool threads may ask at the same time.
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const char* name :
             {"txt",       "md",         "markdown", "rtf",  "log",  "csv",    "tsv",        "json",
              "xml",       "yaml",       "yml",      "ini",  "conf", "cfg",    "toml",       "plist",
              "html",      "htm",        "css",      "scss", "sass", "js",     "ts",         "jsx",
              "tsx",       "swift",      "c",        "cc",   "cpp",  "h",      "hpp",        "m",
              "mm",        "py",         "rb",       "go",   "rs",   "java",   "kt",         "php",
              "pl",        "sh",         "bash",     "zsh",  "sql",  "gradle", "properties", "env",
              "gitignore", "dockerfile", "makefile", "pdf"})
            set.insert(QString::fromLatin1(name));
        set.unite(OfficeDocumentText::extensions());
        return set;
    }();
    return extensions.contains(extension);
}
