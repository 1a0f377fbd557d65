/*
 * Works out after an interrupted move what had reached the destination, by comparing the two
 * sides. survey first settles the cases that need no walk: nothing arrived, the source gone
 * altogether, or a side that is not a real folder. Otherwise surveyFolders goes through the
 * destination tree and sorts each entry by whether its key still exists at the source.
 */
#include "Quillmast/model/batch/PartialMove.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/batch/BatchLog.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "TessalCore/core/Existence.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalProvider.h"

#include <QHash>

#include <algorithm>

namespace {

bool isRealFolder(const FileItem& item)
{
    return item.isDirectory() && !item.isSymlink();
}

bool isRealFolder(const TransferTreeEntry& entry)
{
    return entry.isDirectory && !entry.isSymlink;
}

// A server that composes names may keep a name in another form than the
// source, so both sides are matched by the composed form.
QString composed(const QString& key)
{
    return key.normalized(QString::NormalizationForm_C);
}

QString below(const QString& folder, const QString& key)
{
    // Avoids a double slash below the root: "/" and "a" give "/a", while "/x" and "a" give "/x/a".
    return folder.endsWith(QLatin1Char('/')) ? folder + key : folder + QLatin1Char('/') + key;
}

PartialMove surveyFolders(TessalProvider& source, const QString& sourcePath, TessalProvider& destination,
                          const QString& destPath)
{
    const TransferTree sourceTree = TransferDecisions::transferTree(source, sourcePath);
    const TransferTree destinationTree = TransferDecisions::transferTree(destination, destPath);
    QHash<QString, bool> sourceKeys;
    for (auto entry = sourceTree.cbegin(); entry != sourceTree.cend(); ++entry)
        sourceKeys.insert(composed(entry.key()), isRealFolder(entry.value()));
    PartialMove result;
    result.folders.append({sourcePath, destPath});
    QStringList goneWhole;
    // In key order a folder comes before what it holds.
    for (auto entry = destinationTree.cbegin(); entry != destinationTree.cend(); ++entry) {
        const QString key = entry.key();
        // The slash keeps a mere common prefix apart. With "a" gone from the source, "a/b" is
        // skipped because the move of "a" already covers it, but "ab" is looked up on its own.
        const bool insideGone
            = std::any_of(goneWhole.cbegin(), goneWhole.cend(),
                          [&key](const QString& gone) { return key.startsWith(gone + QLatin1Char('/')); });
        if (insideGone)
            continue;
        const auto atSource = sourceKeys.constFind(composed(key));
        if (atSource == sourceKeys.cend()) {
            result.moved.append({below(sourcePath, key), entry.value().path});
            // A file on both sides reaches neither this branch nor the next: its source still
            // stands, so it does not count as moved.
            goneWhole.append(key);
        } else if (*atSource && isRealFolder(entry.value())) {
            result.folders.append({below(sourcePath, key), entry.value().path});
        }
    }
    return result;
}

}  // namespace

PartialMove PartialMove::survey(TessalProvider& source, const QString& sourcePath,
                                TessalProvider& destination, const QString& destPath)
{
    try {
        const Existence arrived = destination.existence(destPath);
        if (!arrived.isYes())
            return {};
        const Existence left = source.existence(sourcePath);
        // Nothing is left at the source, so the item as a whole is the one move and no folder is
        // half done.
        if (left.isNo())
            return {{{sourcePath, destPath}}, {}};
        // An existence that could not be determined is neither yes nor no and ends here with an
        // empty result.
        if (!left.isYes() || !isRealFolder(destination.stat(destPath))
            || !isRealFolder(source.stat(sourcePath)))
            return {};
        return surveyFolders(source, sourcePath, destination, destPath);
    } catch (...) {
        qCDebug(lcBatch) << "no partial move found:" << sourcePath
                         << UserFacingError::ofCurrent().description;
        return {};
    }
}
