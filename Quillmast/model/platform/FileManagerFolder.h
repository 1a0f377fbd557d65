#pragma once

#include <QString>

class QDBusConnection;

// Shows a local folder in the desktop's file manager
// (org.freedesktop.FileManager1 on the session bus), or opens it with the
// desktop's application for folders where no file manager answers.
// Returns at once.
void showFolderInFileManager(const QString& path);
// The same through the given bus.
void showFolderInFileManager(const QString& path, const QDBusConnection& bus);
