#include "Quillmast/model/search/DeepSearchWalk.h"

#include "Quillmast/model/search/ContentSearch.h"
#include "Quillmast/model/search/SearchableText.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kResultsPerFile = 5;
constexpr double kFolderNamedLikeQuery = 2.0;
constexpr double kNameMatch = 1.0;
constexpr double kContentAndName = 1.5;
constexpr double kContentOnly = 1.0;

std::optional<FileItem> itemAt(const QString& path)
{
    try {
        return FileItem::from(path);
    } catch (...) {
        // An entry gone or unreadable since it was listed is passed over.
        return std::nullopt;
    }
}

}  // namespace

DeepSearchWalk::DeepSearchWalk(QString query, ExtendedSearchOptions options,
                               std::shared_ptr<std::atomic_bool> cancelled, Continuation continuation)
    : m_options(std::move(options))
    , m_matcher(query, m_options)
    , m_lowerQuery(query.toLower())
    , m_cancelled(std::move(cancelled))
    , m_continuation(std::move(continuation))
{
}

void DeepSearchWalk::run(const QString& folder)
{
    const FileDescriptor root(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isValid())
        return;
    if (m_options.respectIgnoreFiles)
        m_ignoreRules.emplace(folder);
    walkFolder(root.get(), folder);
}

bool DeepSearchWalk::shouldStop() const
{
    return *m_cancelled || m_count >= m_options.maxResults || m_continuation.isCancelled();
}

bool DeepSearchWalk::walkFolder(int folderFd, const QString& folderPath)
{
    std::vector<QByteArray> names;
    try {
        names = DirectoryReader::names(folderFd, folderPath, m_options.includeHidden);
    } catch (...) {
        // A folder that cannot be read is passed over.
        return !shouldStop();
    }
    for (const QByteArray& name : names) {
        if (!visit(folderFd, name, folderPath))
            return false;
    }
    return true;
}

bool DeepSearchWalk::visit(int folderFd, const QByteArray& rawName, const QString& folderPath)
{
    if (shouldStop())
        return false;
    Entry entry;
    entry.name = PathCodec::decode(rawName);
    entry.path = LocalPath::child(folderPath, entry.name);
    struct stat status
    {
    };
    if (::fstatat(folderFd, rawName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.size = qint64(status.st_size);
        entry.modified = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000
                                                        + status.st_mtim.tv_nsec / 1000000);
    }
    if (m_ignoreRules && m_ignoreRules->isIgnored(entry.path, entry.isDirectory))
        return true;
    if (!entry.isDirectory)
        return reportFile(entry);
    if (!reportFolder(entry))
        return false;
    if (!m_options.recursive)
        return true;
    const FileDescriptor folder(
        ::openat(folderFd, rawName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return true;
    return walkFolder(folder.get(), entry.path);
}

bool DeepSearchWalk::reportFolder(const Entry& entry)
{
    if (!m_matcher.matchesName(entry.name))
        return true;
    const std::optional<FileItem> item = itemAt(entry.path);
    if (!item)
        return true;
    const double score = entry.name.toLower() == m_lowerQuery ? kFolderNamedLikeQuery : kNameMatch;
    return yield(SearchResult(*item, score, std::nullopt, std::nullopt, std::nullopt,
                              SearchResult::SearchSource::deep));
}

bool DeepSearchWalk::passesFilters(const Entry& entry) const
{
    for (const QString& pattern : m_options.excludePatterns) {
        if (entry.path.contains(pattern, Qt::CaseSensitive))
            return false;
    }
    if (m_options.fileTypes && !m_options.fileTypes->isEmpty()
        && !m_options.fileTypes->contains(QFileInfo(entry.name).suffix().toLower()))
        return false;
    if (entry.size
        && ((m_options.minFileSize && *entry.size < *m_options.minFileSize)
            || (m_options.maxFileSize && *entry.size > *m_options.maxFileSize)))
        return false;
    if (entry.modified
        && ((m_options.modifiedAfter && *entry.modified < *m_options.modifiedAfter)
            || (m_options.modifiedBefore && *entry.modified > *m_options.modifiedBefore)))
        return false;
    return true;
}

bool DeepSearchWalk::reportFile(const Entry& entry)
{
    if (!passesFilters(entry))
        return true;
    const bool nameMatched = m_matcher.matchesName(entry.name);
    std::vector<ContentMatch> matches;
    if (m_options.contentSearch) {
        if (const std::optional<QString> text = SearchableText::read(entry.path))
            matches = ContentSearch::searchContent(*text, m_matcher);
    }
    if (matches.empty() && !nameMatched)
        return true;
    const std::optional<FileItem> item = itemAt(entry.path);
    if (!item)
        return true;
    if (matches.empty())
        return yield(SearchResult(*item, kNameMatch, std::nullopt, std::nullopt, std::nullopt,
                                  SearchResult::SearchSource::deep));
    const double score = nameMatched ? kContentAndName : kContentOnly;
    for (std::size_t i = 0; i < std::min(matches.size(), kResultsPerFile); ++i) {
        if (m_count >= m_options.maxResults)
            break;
        const ContentMatch& match = matches[i];
        if (!yield(SearchResult(*item, score, match.context, match.line, match.column,
                                SearchResult::SearchSource::deep)))
            return false;
    }
    return true;
}

bool DeepSearchWalk::yield(SearchResult result)
{
    ++m_count;
    return m_continuation.yield(std::move(result));
}
