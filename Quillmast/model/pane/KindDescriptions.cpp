/*
 * Turns an item's MIME type into its kind text, asking the MIME database only when the cache has
 * no entry for the type.
 */
#include "Quillmast/model/pane/KindDescriptions.h"

#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QMimeDatabase>

namespace {

QString fallbackKind(const FileItem& item)
{
    return item.isDirectory() ? QStringLiteral("Folder") : QStringLiteral("Document");
}

}  // namespace

QString kindDescription(const FileItem& item)
{
    if (!item.uniformType())
        return fallbackKind(item);
    // The first item of a type without description decides its cached text.
    static QHash<QString, QString> kindCache;
    const auto cached = kindCache.constFind(*item.uniformType());
    if (cached != kindCache.cend())
        return *cached;
    const QMimeType type = QMimeDatabase().mimeTypeForName(*item.uniformType());
    // An unknown type name gives an invalid type, which ends in the same fallback as an empty
    // description.
    QString kind = type.isValid() ? type.comment() : QString();
    if (kind.isEmpty())
        kind = fallbackKind(item);
    // Fallback texts are stored too, so an unknown type is looked up only once.
    kindCache.insert(*item.uniformType(), kind);
    return kind;
}
