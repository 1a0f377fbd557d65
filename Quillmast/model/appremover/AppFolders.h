#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The user's folders the application remover reads and empties, from HOME
// and the XDG variables when asked. Blocking where it reads the disk.
class AppFolders
{
public:
    AppFolders() = delete;

    // path with every link resolved; none when it or a link on the way is missing.
    static std::optional<QString> resolved(const QString& path);
    // Whether a resolved path lies below the resolved home folder.
    static bool isInsideHome(const QString& resolvedPath);

    // $XDG_DATA_HOME/applications.
    static QString userApplications();
    // $XDG_DATA_HOME/flatpak/app and one app's folder in it.
    static QString flatpakApps();
    static QString flatpakApp(const QString& id);
    // The desktop entry a user Flatpak app exports.
    static QString flatpakExportedEntry(const QString& id);
    // The folder where a Flatpak app keeps its files: ~/.var/app/ID.
    static QString flatpakData(const QString& id);

    // Whether name in a data or config folder is one the desktop shares
    // between applications (icons, autostart...), never one application's.
    static bool isSharedDataName(const QString& name);
    static bool isSharedConfigName(const QString& name);

    // The names in folder, hidden ones included; empty when it cannot be read.
    static QStringList entryNames(const QString& folder);
};
