#pragma once

#include <QMap>
#include <QString>

struct SavedSearch;

// How the sidebar reports the user's choice of a row to the main window.
// The sidebar relies on nothing after a call.
class SidebarViewDelegate
{
public:
    virtual ~SidebarViewDelegate() = default;

    // A device other than the Trash, a bookmark or a recent folder.
    virtual void didSelectPath(const QString& path) = 0;
    virtual void didSelectTag(const QString& name) = 0;
    // kind is the connection's raw kind ("sftp"); config never holds a password.
    virtual void didSelectConnection(const QString& kind, const QString& name,
                                     const QMap<QString, QString>& config)
        = 0;
    // A volume was unmounted and ejected.
    virtual void didEjectVolume(const QString& path) = 0;
    // A saved search that is still stored.
    virtual void didSelectSavedSearch(const SavedSearch&) { }
};
