/*
 * Walks folder trees with an explicit stack of frames, so that the walk can pause after any entry
 * and resume in the next slice. walkFor() repeats step(), which takes one entry from the top
 * frame, leaves a finished frame or opens the next root. visit() and carriesTag() read an entry's
 * tags, and readFolder() lists a folder into a new frame. The walk's state is not locked, so
 * slices must not overlap.
 */
#include "Quillmast/model/tags/TagWalk.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/PseudoFileSystem.h"

#include <QDir>
#include <QLoggingCategory>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcTags, "qm.tags", QtInfoMsg)

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isInside(const QString& path, const QString& folder)
{
    // The slash childPath() adds keeps "/home/anna" from counting as inside "/home/ann".
    return path == folder || path.startsWith(childPath(folder, QString()));
}

// Each root once, in order; a root inside another is part of that one's walk.
QStringList distinctRoots(const QStringList& roots)
{
    QStringList cleaned;
    for (const QString& root : roots)
        cleaned.append(QDir::cleanPath(root));
    QStringList distinct;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        const QString& root = cleaned.at(i);
        bool nested = false;
        // A root inside any other is dropped, whichever comes first; of equal roots the first
        // stays. "/mnt/a", "/mnt", "/mnt" leaves a single "/mnt".
        for (qsizetype j = 0; j < cleaned.size() && !nested; ++j)
            nested = j != i && isInside(root, cleaned.at(j)) && (root != cleaned.at(j) || j < i);
        if (!nested)
            distinct.append(root);
    }
    return distinct;
}

unsigned char entryType(int folderFd, const dirent& entry)
{
    // Some file systems do not report a type while listing, so it is looked up then, without
    // following a link. If that fails too, the entry is still visited but not entered.
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat status;
    if (::fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISDIR(status.st_mode))
        return DT_DIR;
    return S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

TagWalk::TagWalk(const QString& tagName, const QStringList& roots, const Clock& clock,
                 Clock::TimePoint deadline)
    : m_key(matchKey(tagName))
    , m_clock(clock)
    , m_deadline(deadline)
    , m_pendingRoots(distinctRoots(roots))
{
}

// Builds a walk that asks whether an item outside excludedPaths carries the tag, and ends at the
// first one. Unlike a search, it respects case and diacritics: composing both names only evens out
// different encodings of the same letters.
std::unique_ptr<TagWalk> TagWalk::usageOf(const QString& tagName, const QSet<QString>& excludedPaths,
                                          const QStringList& roots, const Clock& clock,
                                          Clock::TimePoint deadline)
{
    auto walk = std::make_unique<TagWalk>(tagName, roots, clock, deadline);
    walk->m_exactName = tagName.normalized(QString::NormalizationForm_C);
    walk->m_excluded = excludedPaths;
    return walk;
}

QString TagWalk::matchKey(const QString& tagName)
{
    // Decomposing splits an accented letter into its base and a combining mark, which the loop
    // drops: "Übung" becomes "ubung". A letter without a decomposition, such as "ø", stays as it
    // is.
    const QString decomposed = tagName.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare.append(c);
    }
    return bare.toCaseFolded();
}

TagWalk::Slice TagWalk::walkFor(std::chrono::milliseconds length, const std::atomic_bool& stopped)
{
    const Clock::TimePoint sliceEnd = m_clock.now() + length;
    // Time is checked between steps, so a slow folder can overrun the slice. The deadline is
    // tested first, so a slice that reaches both limits reports the walk as done; a stop by the
    // flag alone does not.
    while (!m_done && !stopped) {
        const Clock::TimePoint now = m_clock.now();
        if (now >= m_deadline)
            m_done = true;
        else if (now >= sliceEnd)
            break;
        else if (!step())
            m_done = true;
    }
    Slice slice;
    slice.done = m_done;
    // The list is sorted and handed over only if it grew since the last slice.
    if (m_grown) {
        m_grown = false;
        sortResults();
        slice.results = m_results;
    }
    return slice;
}

// By name as people sort them; equal names stay apart by their folders.
void TagWalk::sortResults()
{
    std::sort(m_results.begin(), m_results.end(), [](const FileItem& a, const FileItem& b) {
        const int byName = naturalCompare(a.name(), b.name());
        return byName != 0 ? byName < 0 : a.path() < b.path();
    });
}

bool TagWalk::step()
{
    if (m_stack.empty())
        return enterNextRoot();
    // This reference points into m_stack, which enter() may reallocate, so it must not be used
    // after that call.
    Frame& frame = m_stack.back();
    if (frame.next == frame.entries.size()) {
        m_stack.pop_back();
        return true;
    }
    const Entry entry = frame.entries[frame.next++];
    const QString path = childPath(frame.path, entry.name);
    // Linux keeps no user attributes on a link, so a link carries no tags.
    if (entry.type == DT_LNK)
        return true;
    // Visited before the test for hidden names: a hidden folder can itself be a result, though
    // nothing below it is.
    visit(path);
    const bool isHidden = entry.name.startsWith(QLatin1Char('.'));
    // Hidden folders hold caches and settings, often huge, rarely a tagged item.
    if (entry.type == DT_DIR && !isHidden && frame.depth + 1 < kMaxDepth)
        enter(path, frame.depth + 1);
    return true;
}

// Skips roots that cannot be listed; false means none is left and ends the walk. A root's own tags
// are not read, only those of the entries below it.
bool TagWalk::enterNextRoot()
{
    while (!m_pendingRoots.isEmpty()) {
        if (std::optional<Frame> root = readFolder(m_pendingRoots.takeFirst(), 0)) {
            m_stack.push_back(std::move(*root));
            return true;
        }
    }
    return false;
}

void TagWalk::enter(const QString& path, int depth)
{
    if (std::optional<Frame> folder = readFolder(path, depth))
        m_stack.push_back(std::move(*folder));
}

void TagWalk::visit(const QString& path)
{
    // Tested before the tags are read, so names found only on excluded items do not reach
    // m_seenNames.
    if (m_exactName && m_excluded.contains(path))
        return;
    if (!carriesTag(path))
        return;
    // One item outside the excluded ones answers a usage walk.
    if (m_exactName)
        m_done = true;
    try {
        m_results.append(FileItem::from(path));
        m_grown = true;
    } catch (...) {
        qCDebug(lcTags) << "not a result:" << path << UserFacingError::ofCurrent().description;
        // Gone or unreadable since it was listed: not a result.
    }
}

bool TagWalk::carriesTag(const QString& path)
{
    const QList<FileItem::TagEntry> entries = FileItem::readTagEntries(path);
    // Every name is recorded before the comparison, so seenTagNames() also covers items that do
    // not match.
    for (const FileItem::TagEntry& entry : entries)
        m_seenNames.insert(entry.name);
    if (m_exactName) {
        return std::any_of(entries.cbegin(), entries.cend(), [this](const FileItem::TagEntry& entry) {
            return entry.name.normalized(QString::NormalizationForm_C) == *m_exactName;
        });
    }
    return std::any_of(entries.cbegin(), entries.cend(),
                       [this](const FileItem::TagEntry& entry) { return matchKey(entry.name) == m_key; });
}

// Reads the whole listing and closes the folder before returning, so no descriptor stays open
// between steps, however deep the stack is.
std::optional<TagWalk::Frame> TagWalk::readFolder(const QString& path, int depth)
{
    // A root may be reached through a link (a home folder often is); below
    // the roots no link is followed, which also keeps the walk free of loops.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (depth > 0 ? O_NOFOLLOW : 0);
    const int fd = ::open(PathCodec::encode(path).constData(), flags);
    if (fd < 0)
        return std::nullopt;
    // The check uses the open descriptor, so it concerns the very folder that is listed next.
    if (isPseudoFileSystem(fd)) {
        ::close(fd);
        return std::nullopt;
    }
    // On success the stream owns fd and closedir() closes it; only the failure path may close fd
    // directly.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    Frame frame{path, depth, {}, 0};
    while (const dirent* entry = ::readdir(dir)) {
        // These entries would lead the walk back into the same folder or up to its parent.
        if (!isDotOrDotDot(entry->d_name))
            frame.entries.push_back({PathCodec::decode(entry->d_name), entryType(::dirfd(dir), *entry)});
    }
    ::closedir(dir);
    return frame;
}
