/*
 * Takes over the status map and derives the folder states from it, walking up from each changed
 * path and merging its state into the parents as far as the repository root.
 */
#include "Quillmast/model/git/GitStatusSnapshot.h"

#include "TessalCore/core/PathComponents.h"

namespace {

QString withoutTrailingSlash(const QString& path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.chopped(1);
    return path;
}

}  // namespace

GitStatusSnapshot::GitStatusSnapshot(QString repoRoot, std::optional<QString> branch,
                                     GitStatusMap statusByPath)
    : repoRoot(std::move(repoRoot))
    , branch(std::move(branch))
    , statusByPath(std::move(statusByPath))
{
    // The parameters of the same names are already moved from, so the members are read through
    // this.
    const qsizetype rootLength = withoutTrailingSlash(this->repoRoot).size();
    for (auto entry = this->statusByPath.cbegin(); entry != this->statusByPath.cend(); ++entry) {
        QString path = withoutTrailingSlash(entry.key());
        // With root /r, the entry /r/a/b.txt merges into /r/a, then /r; the next parent is shorter
        // than the root and ends the walk.
        for (;;) {
            const QString parent = PathComponents::deletingLast(path);
            if (parent == path || parent.size() < rootLength || parent == QLatin1String("/"))
                break;
            const auto found = aggregateByDirectory.constFind(parent);
            std::optional<GitStatus> current;
            if (found != aggregateByDirectory.cend())
                current = found.value();
            aggregateByDirectory[parent] = mergeGitStatus(current, entry.value());
            path = parent;
        }
    }
}
