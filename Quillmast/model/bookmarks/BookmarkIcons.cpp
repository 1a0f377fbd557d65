/*
 * Looks a bookmark's symbol up in a fixed table of theme icon names, built on the first call and
 * kept from then on.
 */
#include "Quillmast/model/bookmarks/BookmarkIcons.h"

#include <QHash>

namespace BookmarkIcons {

QString themeIconName(const std::optional<QString>& symbol)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("house"), QStringLiteral("user-home")},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("user-desktop")},
        {QStringLiteral("doc"), QStringLiteral("folder-documents")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download")},
        {QStringLiteral("app.badge"), QStringLiteral("applications-other")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk")},
    };
    // QHash::value() gives an empty string for a key it lacks, so an unknown symbol ends like
    // none.
    return symbol ? icons.value(*symbol) : QString();
}

}  // namespace BookmarkIcons
