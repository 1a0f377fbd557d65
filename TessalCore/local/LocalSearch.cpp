#include "TessalCore/local/LocalSearch.h"

#include "TessalCore/core/CaughtError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalLog.h"
#include "TessalCore/runtime/IoPool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

struct Entry
{
    QString name;
    bool isDirectory;
};

// One folder of the walk: its entries are read in full and the folder closed
// before any of them is entered, so a deep tree holds one descriptor at a time.
struct Frame
{
    QString path;
    std::vector<Entry> entries;
    std::size_t next = 0;
};

bool isFolder(int folderFd, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    // Links are never entered: that keeps the walk inside the tree and free of loops.
    struct stat status;
    if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISDIR(status.st_mode);
}

// The folder's entries, or nothing when it cannot be read.
std::optional<std::vector<Entry>> readFolder(const QString& path, bool includeHidden)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    const int folderFd = ::dirfd(dir);
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (!includeHidden && name[0] == '.')
            continue;
        entries.push_back({PathCodec::decode(name), isFolder(folderFd, *entry)});
    }
    ::closedir(dir);
    return entries;
}

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString extensionOf(const QString& name)
{
    // As for ".profile", a leading dot does not start an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

}  // namespace

LocalSearch::LocalSearch(QString query, QString folder, SearchOptions options)
    : m_query(std::move(query))
    , m_folder(std::move(folder))
    , m_options(std::move(options))
{
    if (!m_options.regex)
        return;
    QRegularExpression pattern(m_query,
                               m_options.caseSensitive ? QRegularExpression::NoPatternOption
                                                       : QRegularExpression::CaseInsensitiveOption);
    // A pattern that does not compile searches for its text instead.
    if (pattern.isValid())
        m_pattern = std::move(pattern);
}

AsyncStream<FileItem> LocalSearch::start(const QString& query, const QString& folder,
                                         const SearchOptions& options)
{
    return AsyncStream<FileItem>::run(
        ioPool(), [search = LocalSearch(query, folder, options)](const auto& out) { search.run(out); });
}

void LocalSearch::run(const AsyncStream<FileItem>::Continuation& continuation) const
{
    auto entries = readFolder(m_folder, m_options.includeHidden);
    if (!entries)
        throw TessalError::notFound(m_folder);
    std::vector<Frame> stack;
    stack.push_back({m_folder, std::move(*entries)});
    int count = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        if (continuation.isCancelled() || count >= m_options.maxResults)
            return;
        const Entry entry = frame.entries[frame.next++];
        const QString path = childPath(frame.path, entry.name);
        if (matches(entry.name)) {
            try {
                if (!continuation.yield(FileItem::from(path)))
                    return;
                ++count;
            } catch (...) {
                qCDebug(lcLocal) << "not a result:" << path
                                 << CaughtError::describe(std::current_exception());
                // The entry went away or cannot be read: it is not a result.
            }
        }
        if (entry.isDirectory && m_options.recursive) {
            if (auto children = readFolder(path, m_options.includeHidden))
                stack.push_back({path, std::move(*children)});
        }
    }
}

bool LocalSearch::matches(const QString& name) const
{
    return nameMatches(name) && typeMatches(name);
}

bool LocalSearch::nameMatches(const QString& name) const
{
    if (m_pattern)
        return m_pattern->match(name).hasMatch();
    return name.contains(m_query, m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool LocalSearch::typeMatches(const QString& name) const
{
    if (!m_options.fileTypes || m_options.fileTypes->isEmpty())
        return true;
    return m_options.fileTypes->contains(extensionOf(name).toLower());
}
