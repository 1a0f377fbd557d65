#pragma once

#include <QString>

// Shows a local folder in the desktop's file manager
// (org.freedesktop.FileManager1 on the session bus), or opens it with the
// desktop's application for folders where no file manager answers.
// Returns at once.
void showFolderInFileManager(const QString& path);
