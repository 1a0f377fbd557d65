#pragma once

#include "Quillmast/model/appremover/AppBundle.h"

#include <QByteArray>

#include <optional>

// What counts as an application the remover may delete: a path inside the
// user's home, links resolved, that is a desktop entry of Type=Application
// (a regular file named "*.desktop"), an AppImage (a regular file named
// "*.AppImage" in any case carrying the AppImage magic) or a Flatpak app of
// the user installation ($XDG_DATA_HOME/flatpak/app/ID holding
// current/active/metadata). System packages, snaps and system Flatpaks are
// not. Reads the disk: blocking, safe from any thread.
class AppBundles
{
public:
    AppBundles() = delete;

    static bool isAppBundle(const QString& path);
    // The application at path, read for its identifier, name and related
    // items; none when path is no application.
    static std::optional<AppBundle> read(const QString& path);

    // The Flatpak ID of a user Flatpak app folder; none for anything else.
    static std::optional<QString> flatpakIdOf(const QString& path);
    // Whether the first bytes of a file carry the AppImage magic: "AI"
    // then 1 or 2 at byte 8.
    static bool hasAppImageMagic(const QByteArray& head);
};
