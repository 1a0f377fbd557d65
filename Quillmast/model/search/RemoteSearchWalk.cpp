/*
 * Searches a folder tree through a provider with blocking calls and yields each hit as it is
 * found. walk() recurses over the folders and passes files to visitFile(), which tests the name
 * first and then, if asked, the text fetched by textOf(). A false from walk(), visitFile() or
 * yield() means stop and is handed up through the whole recursion, while a folder or file that
 * cannot be read only counts as nothing found. The hit count and the set of walked folders last as
 * long as the object, so one object serves one search.
 */
#include "Quillmast/model/search/RemoteSearchWalk.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "Quillmast/model/search/OfficeDocumentText.h"
#include "Quillmast/model/search/RemoteSearchProvider.h"
#include "Quillmast/model/search/SearchLog.h"
#include "Quillmast/model/search/SearchableText.h"
#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/core/TessalProvider.h"

namespace {

constexpr double kRemoteNameMatch = 1.0;
constexpr double kContentMatch = 0.9;

// The remote search matches whole words no differently from any text.
ExtendedSearchOptions withoutWholeWord(ExtendedSearchOptions options)
{
    options.wholeWord = false;
    return options;
}

// One spelling per folder, so "/a/" and "/a" are walked once.
QString folderKey(const QString& path)
{
    QString key = path;
    // The size test protects the root: "//" is cut to "/" and not to an empty key.
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

}  // namespace

// The matcher is built from m_options, as the argument has been moved from by then. This relies on
// m_options being declared before m_matcher.
RemoteSearchWalk::RemoteSearchWalk(TessalProvider& provider, const QString& query,
                                   ExtendedSearchOptions options, Continuation continuation)
    : m_provider(provider)
    , m_options(withoutWholeWord(std::move(options)))
    , m_matcher(query, m_options)
    , m_continuation(std::move(continuation))
{
}

void RemoteSearchWalk::run(const QString& folder)
{
    walk(folder);
}

bool RemoteSearchWalk::shouldStop() const
{
    // Hits are counted, not files: with maxResults at 2, one file matching by name and by content
    // uses up both. A limit of 0 ends the walk before its first listing.
    return m_count >= m_options.maxResults || m_continuation.isCancelled();
}

bool RemoteSearchWalk::walk(const QString& folder)
{
    if (shouldStop())
        return false;
    if (m_walked.contains(folderKey(folder)))
        return true;
    // Noted before the listing, so a path that leads back here from below is already known, and a
    // folder that failed to list is not tried again.
    m_walked.insert(folderKey(folder));
    const std::optional<std::vector<FileItem>> entries = listing(folder);
    // No entries means either a failed listing, after which the siblings are still searched, or a
    // cancelled one, which ends the walk. shouldStop() tells the two apart.
    if (!entries)
        return !shouldStop();
    for (const FileItem& entry : *entries) {
        if (shouldStop())
            return false;
        if (entry.isParentDirectoryEntry())
            continue;
        if (!entry.isDirectory()) {
            if (!visitFile(entry))
                return false;
            continue;
        }
        // A link to a folder is not entered: it may lead back up the tree.
        if (m_options.recursive && !entry.isSymlink() && !walk(entry.path()))
            return false;
    }
    return true;
}

std::optional<std::vector<FileItem>> RemoteSearchWalk::listing(const QString& folder)
{
    try {
        AsyncStream<FileItem> stream = m_provider.ls(folder, m_options.includeHidden);
        std::vector<FileItem> entries;
        while (std::optional<FileItem> entry = stream.next()) {
            // Dropping the listing's stream stops the provider's listing too.
            if (m_continuation.isCancelled())
                return std::nullopt;
            entries.push_back(std::move(*entry));
        }
        return entries;
    } catch (...) {
        qCDebug(lcSearch) << "passed over:" << folder << UserFacingError::ofCurrent().description;
        // A folder that cannot be listed, or fails part-way, is passed over whole.
        return std::nullopt;
    }
}

bool RemoteSearchWalk::passesTypeFilter(const FileItem& item) const
{
    if (!m_options.fileTypes || m_options.fileTypes->isEmpty())
        return true;
    const std::optional<QString> extension = item.fileExtension();
    // Only the file's extension is lowered, so the filter must hold lower-case entries. A file
    // without an extension never passes a filter that is set.
    return extension && m_options.fileTypes->contains(extension->toLower());
}

bool RemoteSearchWalk::visitFile(const FileItem& item)
{
    if (!passesTypeFilter(item))
        return true;
    // shouldStop() is asked again after the yield because this hit may have been the last one
    // allowed, and the content need not be fetched then.
    if (m_matcher.matchesName(item.name()) && (!yield(item, kRemoteNameMatch, std::nullopt) || shouldStop()))
        return false;
    if (!m_options.contentSearch)
        return true;
    const QString extension = item.fileExtension().value_or(QString()).toLower();
    // Tested on the listed data, before anything is read. A file of exactly 10,485,760 bytes still
    // qualifies.
    if (extension.isEmpty() || !RemoteSearchProvider::isTextExtension(extension)
        || item.size() > RemoteSearchProvider::kContentLimit)
        return true;
    const std::optional<QString> text = textOf(item, extension);
    if (!text || m_continuation.isCancelled())
        return !shouldStop();
    const std::vector<ContentMatch> matches = ContentSearch::searchContent(*text, m_matcher);
    if (matches.empty())
        return true;
    return yield(item, kContentMatch, matches.front());
}

std::optional<QString> RemoteSearchWalk::textOf(const FileItem& item, const QString& extension)
{
    QByteArray bytes;
    try {
        bytes = RemotePreviewPlan::boundedRead(m_provider, item.path(), RemoteSearchProvider::kContentLimit);
    } catch (...) {
        qCDebug(lcSearch) << "content not read:" << item.path() << UserFacingError::ofCurrent().description;
        // A file that cannot be read keeps only its name hit.
        return std::nullopt;
    }
    // Grown past its listed size: never more than the limit is searched.
    if (bytes.size() > RemoteSearchProvider::kContentLimit)
        return std::nullopt;
    if (extension == QLatin1String("pdf"))
        return SearchableText::pdfText(bytes);
    if (OfficeDocumentText::extensions().contains(extension))
        return OfficeDocumentText::text(bytes, extension);
    // Latin-1 gives every byte a character, so text that is not valid UTF-8 is still searched
    // instead of being refused.
    if (std::optional<QString> text = decodeStrictUtf8(bytes))
        return text;
    return QString::fromLatin1(bytes);
}

bool RemoteSearchWalk::yield(const FileItem& item, double score, const std::optional<ContentMatch>& match)
{
    // Counted even if the stream refuses the hit; that makes no difference, since a refusal ends
    // the walk.
    ++m_count;
    if (!match)
        return m_continuation.yield(SearchResult(item, score, std::nullopt, std::nullopt, std::nullopt,
                                                 SearchResult::SearchSource::provider));
    return m_continuation.yield(SearchResult(item, score, match->context, match->line, match->column,
                                             SearchResult::SearchSource::provider));
}
