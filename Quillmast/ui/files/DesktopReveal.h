#pragma once

#include <QString>

class QDBusConnection;

// Shows a local item selected in the desktop's file manager
// (org.freedesktop.FileManager1), or opens its folder where no file
// manager answers on the session bus. Returns at once.
void revealInDesktop(const QString& localPath);
// The same through the given bus.
void revealInDesktop(const QString& localPath, const QDBusConnection& bus);
