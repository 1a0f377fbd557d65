/*
 * Tells whether carrying an item would hit the item itself, in either direction: sourceOverlap
 * looks at what a replace would destroy, liesInsideItself at a folder carried into its own tree.
 * When both sides map to local paths, the checks go through the file system. Otherwise cleaned
 * paths are compared as text, and only if both sides share a provider or storage backend, since
 * equal paths on unrelated servers name different things.
 */
#include "Quillmast/model/batch/SourceOverlap.h"

#include "Quillmast/model/transfer/TransferDecisions.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalTreeCopier.h"

#include <QDir>

namespace {

// The source's own link is never followed: a link is the item, and the
// folder it stands in decides whether the destination holds it.
SourceOverlap localOverlap(const QString& source, const QString& dest)
{
    const QString sourceFolder = LocalPath::parent(source);
    const QString destFolder = LocalPath::parent(dest);
    // Two folders that each lie inside the other are one folder, however their paths are spelt;
    // with equal last names the two paths then name one entry.
    const bool sameEntry = LocalPath::lastComponent(source) == LocalPath::lastComponent(dest)
        && LocalTreeCopier::isInside(sourceFolder, destFolder)
        && LocalTreeCopier::isInside(destFolder, sourceFolder);
    if (sameEntry || FileIdentity::isSameFile(source, dest))
        return SourceOverlap::same;
    // For source /a/b/c and destination /a/b, the source's folder /a/b lies within the
    // destination, so replacing it would take c along.
    if (LocalTreeCopier::isInside(sourceFolder, dest))
        return SourceOverlap::holds;
    return SourceOverlap::none;
}

SourceOverlap pathOverlap(const QString& source, const QString& dest)
{
    // Cleaning drops trailing slashes and dot segments, so "/a/b/" and "/a/./b" compare equal.
    const QString from = QDir::cleanPath(source);
    const QString onto = QDir::cleanPath(dest);
    if (from == onto)
        return SourceOverlap::same;
    // The root is tested apart because adding a slash to it gives "//", which no cleaned path
    // starts with. The added slash keeps "/docs" from holding "/docs2/x".
    if (onto == QLatin1String("/") || from.startsWith(onto + QLatin1Char('/')))
        return SourceOverlap::holds;
    return SourceOverlap::none;
}

}  // namespace

SourceOverlap sourceOverlap(const TessalProvider& source, const QString& sourcePath,
                            const TessalProvider& target, const QString& destPath)
{
    const std::optional<QString> from = TransferDecisions::localPathOf(source, sourcePath);
    const std::optional<QString> onto = TransferDecisions::localPathOf(target, destPath);
    if (from && onto)
        return localOverlap(*from, *onto);
    if (&source == &target || TransferDecisions::isSameStorageBackend(source, target))
        return pathOverlap(sourcePath, destPath);
    return SourceOverlap::none;
}

bool liesInsideItself(const TessalProvider& source, const FileItem& item, const TessalProvider& target,
                      const QString& folder)
{
    // A link is carried as itself, wherever it leads.
    if (!item.isDirectory() || item.isSymlink())
        return false;
    const std::optional<QString> from = TransferDecisions::localPathOf(source, item.path());
    const std::optional<QString> into = TransferDecisions::localPathOf(target, folder);
    if (from && into)
        return LocalTreeCopier::isInside(*into, *from);
    if (&source != &target && !TransferDecisions::isSameStorageBackend(source, target))
        return false;
    const QString outer = QDir::cleanPath(item.path());
    const QString inner = QDir::cleanPath(folder);
    // The folder itself counts as well as what lies below it: carrying /a into /a would make /a/a.
    return outer == QLatin1String("/") || inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}
