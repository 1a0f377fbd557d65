/*
 * Turns a file item into an icon in three steps: settle the icon theme, pick a folder or MIME type
 * icon, and lay the link emblem over it for a symbolic link. The theme must be settled first,
 * because folderIcon() and typeIcon() keep what they get in static caches that are not emptied
 * when the theme changes.
 */
#include "Quillmast/ui/pane/ListIcons.h"

#include "Quillmast/ui/pane/LinkEmblem.h"
#include "TessalCore/core/FileItem.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>

namespace ListIcons {

namespace {

// Complete themes with MIME type icons, in the order they are tried.
const char* const knownThemes[] = {"Adwaita", "breeze", "Papirus", "elementary", "gnome", "oxygen", "Tango"};

// The folders icon themes live in by the XDG base directories, for
// platforms that name none themselves.
QStringList xdgIconFolders()
{
    // The home folder comes first, then one folder per data directory: "/usr/share:/opt/share"
    // adds /usr/share/icons and /opt/share/icons.
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
    const QString dataDirs
        = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(dir + QStringLiteral("/icons"));
    return folders;
}

// Only the session's own choice counts; without one the first installed
// complete theme takes "hicolor"'s place.
void chooseIconTheme()
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return;
    QStringList roots = QIcon::themeSearchPaths();
    for (const QString& folder : xdgIconFolders()) {
        if (!roots.contains(folder))
            roots.append(folder);
    }
    // The theme is the outer loop, so an earlier name wins in whichever root it lies, even when a
    // later name sits in the first root. With none installed, Qt's choice stays.
    for (const char* name : knownThemes) {
        for (const QString& root : std::as_const(roots)) {
            // The desktop's own icon folders, not a file the list acts on.
            if (QFileInfo::exists(
                    QDir(root).filePath(QString::fromLatin1(name) + QStringLiteral("/index.theme")))) {
                // Qt looks a theme up in its search paths, which may lack the root it was just
                // found in.
                QIcon::setThemeSearchPaths(roots);
                QIcon::setThemeName(QString::fromLatin1(name));
                return;
            }
        }
    }
}

QMimeType mimeType(const FileItem& item)
{
    static const QMimeDatabase database;
    if (item.uniformType()) {
        // A type the item states itself wins if the database knows it. Otherwise the name's
        // extension decides, so no file content is read.
        const QMimeType type = database.mimeTypeForName(*item.uniformType());
        if (type.isValid())
            return type;
    }
    return database.mimeTypeForFile(item.name(), QMimeDatabase::MatchExtension);
}

QIcon tinted(const QIcon& source, const QColor& tint)
{
    QIcon icon;
    // Several sizes are tinted because a pixmap icon does not scale itself up; a single small one
    // would stay small in large rows.
    for (const int side : {16, 24, 32, 48, 64}) {
        QPixmap pixmap = source.pixmap(side, side);
        QPainter painter(&pixmap);
        // SourceIn keeps the transparency of the picture and takes just the colour from the fill,
        // so the folder's shape survives.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
        // The painter must let go of the pixmap before the icon takes a copy.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon folderIcon(const QColor& tint)
{
    static QHash<QRgb, QIcon> cache;
    const auto found = cache.constFind(tint.rgba());
    if (found != cache.cend())
        return *found;
    const QIcon folder
        = QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    // An invalid tint leaves the folder in the theme's own colours.
    const QIcon icon = tint.isValid() ? tinted(folder, tint) : folder;
    cache.insert(tint.rgba(), icon);
    return icon;
}

QIcon typeIcon(const QMimeType& type)
{
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(type.name());
    if (found != cache.cend())
        return *found;
    // For text/plain this asks for "text-plain", then for "text-x-generic".
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    cache.insert(type.name(), icon);
    return icon;
}

}  // namespace

void ensureIconTheme()
{
    // A static local is initialised once, so the search of the disk runs on the first call and
    // later calls cost next to nothing.
    static const bool chosen = [] {
        chooseIconTheme();
        return true;
    }();
    Q_UNUSED(chosen);
}

QIcon icon(const FileItem& item, const QColor& folderTint)
{
    ensureIconTheme();
    // The parent entry counts as a folder without a look at its type.
    const QIcon plain = item.isDirectory() || item.isParentDirectoryEntry() ? folderIcon(folderTint)
                                                                            : typeIcon(mimeType(item));
    return item.isSymlink() ? LinkEmblem::over(plain) : plain;
}

QString themeName()
{
    ensureIconTheme();
    return QIcon::themeName();
}

}  // namespace ListIcons
