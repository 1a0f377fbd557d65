#pragma once

#include <QString>

#include <functional>

struct WindowContext;

// What opening and editing files use; the window is the one their alerts
// belong to.
struct OpeningServices
{
    // Where the alerts ask and which window they belong to, the desktop's
    // opener and the private temp root the local copies go below (the
    // desktop's own and AppPaths::tempRoot when the context has none; the
    // root may throw PlatformException).
    const WindowContext* context = nullptr;
    // The folder remote-edit copies go below (AppPaths::remoteEditDir when
    // empty); it may throw PlatformException.
    std::function<QString()> editFolder;

    QString privateRoot() const;
    // editFolder's answer, else AppPaths::remoteEditDir: makes the folder,
    // so it belongs on the I/O pool.
    static QString remoteEditFolder(const std::function<QString()>& editFolder);
};
