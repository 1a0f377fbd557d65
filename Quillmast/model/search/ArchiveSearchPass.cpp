/*
 * Searches a single archive through its provider, either by entry name or by the text inside the
 * entries, and sends hits to a stream as they are found. The name pass leaves matching to the
 * provider. The content pass first gathers the candidate files, then extracts and scans them one
 * after another. Both passes send their hits through yield(), whose false result ends the pass
 * early. The provider is held by reference and must outlive the pass.
 */
#include "Quillmast/model/search/ArchiveSearchPass.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "Quillmast/model/search/ArchiveSearchProvider.h"
#include "Quillmast/model/search/ArchiveTextMatch.h"
#include "Quillmast/model/search/SearchLog.h"
#include "TessalCore/archive/ArchiveProvider.h"
#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/local/LocalPath.h"

#include <QSet>

namespace {

constexpr double kNameMatch = 0.8;
// Content hits score higher than name hits, so a consumer that ranks by score puts them first.
constexpr double kContentMatch = 0.9;

// A copy of the entry's record under its own id and the hit's path,
// without what only a listing of the local disk carries.
FileItem hitItem(const FileItem& entry, const QString& path)
{
    FileItem item;
    item.setName(entry.name());
    // The path set here is the combined one for display and merging, not one the provider can
    // open. ArchiveSearchHit carries the entry's own path for that.
    item.setPath(path);
    item.setDirectory(entry.isDirectory());
    item.setSize(entry.size());
    item.setModificationDate(entry.modificationDate());
    item.setCreationDate(entry.creationDate());
    item.setPosixPermissions(entry.posixPermissions());
    item.setOwnerUID(entry.ownerUID());
    item.setOwnerGID(entry.ownerGID());
    item.setUniformType(entry.uniformType());
    item.setSymlink(entry.isSymlink());
    item.setHidden(entry.isHidden());
    item.setPackage(entry.isPackage());
    return item;
}

// Whether an entry with this extension (lower case) has its text searched.
bool isTextExtension(const QString& extension)
{
    // The set is built on the first call and shared by later ones. Initialisation of a
    // function-local static is thread safe, which matters because passes may run on several pool
    // threads.
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const char* name :
             {"txt", "md",   "json", "xml", "html", "htm",     "css", "js",   "ts",   "swift", "m",    "h",
              "c",   "cpp",  "py",   "rb",  "java", "kt",      "yml", "yaml", "toml", "ini",   "conf", "cfg",
              "sh",  "bash", "log",  "csv", "sql",  "graphql", "vue", "jsx",  "tsx",  "sass",  "scss"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return extensions.contains(extension);
}

}  // namespace

ArchiveSearchPass::ArchiveSearchPass(ArchiveProvider& provider, QString query, ExtendedSearchOptions options,
                                     Continuation continuation)
    : m_provider(provider)
    , m_query(std::move(query))
    , m_options(std::move(options))
    , m_continuation(std::move(continuation))
    , m_archiveName(LocalPath::lastComponent(provider.archivePath()))
{
}

void ArchiveSearchPass::searchNames()
{
    AsyncStream<FileItem> found
        = m_provider.search(m_query, QStringLiteral("/"), m_options.toSearchOptions());
    const QString context = QStringLiteral("In archive: ") + m_archiveName;
    while (std::optional<FileItem> entry = found.next()) {
        // The stream may hold more entries, but once a hit is refused there is no use in reading
        // them.
        if (!yield(*entry, kNameMatch, context, std::nullopt))
            return;
    }
}

void ArchiveSearchPass::searchContents()
{
    // The whole list is gathered before the first entry is extracted, so a listing error ends the
    // pass before it has given any hit.
    for (const FileItem& entry : collectFiles(QStringLiteral("/"))) {
        if (m_continuation.isCancelled())
            return;
        const QString extension = entry.fileExtension().value_or(QString()).toLower();
        // An entry without an extension becomes the empty string here, which is not in the set, so
        // it is skipped. Testing the listed size first avoids extracting entries already known to
        // be too large.
        if (!isTextExtension(extension) || entry.size() > ArchiveSearchProvider::kContentLimit)
            continue;
        const std::optional<QString> text = textOf(entry);
        if (!text)
            continue;
        // Only the first matching line is looked for, so an entry gives at most one hit however
        // often the query occurs in it.
        const std::optional<ArchiveTextMatch::LineMatch> match
            = ArchiveTextMatch::firstLine(*text, m_query, m_options.caseSensitive);
        if (match && !yield(entry, kContentMatch, match->context, match->line))
            return;
    }
}

std::vector<FileItem> ArchiveSearchPass::collectFiles(const QString& folder) const
{
    std::vector<FileItem> files;
    for (const FileItem& item : m_provider.ls(folder, m_options.includeHidden).drain()) {
        if (item.isDirectory()) {
            // Without recursion only the files directly in the starting folder are kept. A folder
            // itself is never added, whatever the options say.
            if (!m_options.recursive)
                continue;
            // A subfolder's files are placed where the folder stood in the listing. A folder "a"
            // holding "x.txt", followed by "b.txt", gives x.txt and then b.txt.
            for (FileItem& inner : collectFiles(item.path()))
                files.push_back(std::move(inner));
        } else if (passesTypeFilter(item)) {
            files.push_back(item);
        }
    }
    return files;
}

bool ArchiveSearchPass::passesTypeFilter(const FileItem& entry) const
{
    // A missing filter and an empty one both mean that every type passes.
    if (!m_options.fileTypes || m_options.fileTypes->isEmpty())
        return true;
    // Exact members: an upper-case type such as "PDF" never matches.
    const std::optional<QString> extension = entry.fileExtension();
    // The entry's extension is lowered, so "Notes.TXT" passes a filter of "txt". An entry without
    // an extension fails any filter that is set. In the content pass isTextExtension() must accept
    // the entry as well, so a filter of "pdf" alone yields nothing there.
    return extension && m_options.fileTypes->contains(extension->toLower());
}

std::optional<QString> ArchiveSearchPass::textOf(const FileItem& entry) const
{
    QByteArray bytes;
    try {
        // The listed size is only what the archive claims, so the read is given the limit too and
        // the result is measured again afterwards.
        bytes
            = RemotePreviewPlan::boundedRead(m_provider, entry.path(), ArchiveSearchProvider::kContentLimit);
    } catch (...) {
        qCDebug(lcSearch) << "passed over:" << entry.path() << UserFacingError::ofCurrent().description;
        // An entry that cannot be extracted, an encrypted one say, is passed over.
        return std::nullopt;
    }
    // Larger than the archive listed it: not searched, and not read further.
    if (bytes.size() > ArchiveSearchProvider::kContentLimit)
        return std::nullopt;
    if (std::optional<QString> text = decodeStrictUtf8(bytes))
        return text;
    // Latin-1 maps every byte to a character, so this fallback cannot fail. Text in another 8-bit
    // encoding can still be searched for its ASCII parts.
    return QString::fromLatin1(bytes);
}

bool ArchiveSearchPass::yield(const FileItem& entry, double score, const QString& context,
                              std::optional<qint64> line) const
{
    // The path is copied out first because it is needed twice: within the combined path and,
    // unchanged, in the hit.
    const QString entryPath = entry.path();
    SearchResult result(hitItem(entry, m_archiveName + QLatin1Char(':') + entryPath), score, context, line,
                        std::nullopt, SearchResult::SearchSource::provider);
    return m_continuation.yield(ArchiveSearchHit{std::move(result), m_provider.archivePath(), entryPath});
}
