/*
 * Finds the deepest folder common to the items' parents and expresses each item relative to it.
 * The constructor fixes that base, which the later path calculations rely on.
 */
#include "TessalCore/archive/ArchiveSelection.h"

#include "TessalCore/local/LocalPath.h"

namespace {

const QString kRoot = QStringLiteral("/");

QString parentFolder(const QString& path)
{
    const QString parent = LocalPath::parent(path);
    return parent.isEmpty() ? kRoot : parent;
}

// The added slash keeps "/a/bc" from counting as inside "/a/b". Root is tested apart, since "//"
// would match no ordinary path.
bool liesInside(const QString& path, const QString& base)
{
    return base == kRoot || path == base || path.startsWith(base + QLatin1Char('/'));
}

}  // namespace

ArchiveSelection::ArchiveSelection(QStringList paths)
    : m_paths(std::move(paths))
    , m_base(kRoot)
{
    if (m_paths.isEmpty())
        return;
    m_base = parentFolder(m_paths.first());
    // The base only ever moves up. For "/a/b/c" and "/a/d/e" it starts at "/a/b", then climbs to
    // "/a", giving "./b/c" and "./d/e".
    for (const QString& path : m_paths) {
        const QString parent = parentFolder(path);
        while (m_base != kRoot && !liesInside(parent, m_base))
            m_base = parentFolder(m_base);
    }
}

QString ArchiveSelection::relativePath(const QString& path) const
{
    if (!path.startsWith(m_base))
        return LocalPath::lastComponent(path);
    QString relative = path.mid(m_base.size());
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return relative.isEmpty() ? LocalPath::lastComponent(path) : relative;
}

QStringList ArchiveSelection::toolArguments() const
{
    QStringList arguments;
    for (const QString& path : m_paths)
        arguments.append(QStringLiteral("./") + relativePath(path));
    return arguments;
}
