#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An application installed for the user, as the remover reads it: a
// desktop entry, an AppImage or a Flatpak app folder.
struct AppBundle
{
    // The path it was selected by.
    QString path;
    // Further items that are the same application, listed as applications
    // too: the AppImage an entry runs, the entries that run an AppImage,
    // the Flatpak app an entry launches.
    QStringList relatedApps;
    // What names its leftovers: the desktop file ID or Flatpak ID, and its
    // untranslated name. None for a bundle whose leftovers cannot be told,
    // such as the user's override of a system entry.
    std::optional<QString> identifier;
    QString name;
    // The entry's Icon: a theme icon name or a file's path; empty for none.
    QString icon;
};
