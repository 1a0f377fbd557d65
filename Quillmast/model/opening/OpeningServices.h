#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DesktopOpener;
class UserPrompter;

// What opening and editing files use; the window is the one their alerts
// belong to.
struct OpeningServices
{
    DesktopOpener* desktop = nullptr;
    UserPrompter* prompter = nullptr;
    // The private temp root the local copies go below (AppPaths::tempRoot
    // when empty); it may throw PlatformException.
    std::function<QString()> tempRoot;
    QPointer<QObject> window;
    // The folder remote-edit copies go below (AppPaths::remoteEditDir when
    // empty); it may throw PlatformException.
    std::function<QString()> editFolder;

    QString privateRoot() const;
    // editFolder's answer, else AppPaths::remoteEditDir: makes the folder,
    // so it belongs on the I/O pool.
    static QString remoteEditFolder(const std::function<QString()>& editFolder);
};
