#pragma once

#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QString>

namespace test {

// A private HOME with its XDG folders, a system applications folder that
// XDG_DATA_DIRS names, and a folder beside them for what lies outside the
// home; the variables come back when it goes. Makes the applications and
// leftovers a test names.
class AppSandbox
{
public:
    AppSandbox();
    ~AppSandbox();
    AppSandbox(const AppSandbox&) = delete;
    AppSandbox& operator=(const AppSandbox&) = delete;

    QString home() const { return m_home.path(); }
    QString config() const { return home() + QStringLiteral("/.config"); }
    QString cache() const { return home() + QStringLiteral("/.cache"); }
    QString data() const { return home() + QStringLiteral("/.local/share"); }
    QString state() const { return home() + QStringLiteral("/.local/state"); }
    // The folder XDG_DATA_DIRS names.
    QString system() const { return m_system.path(); }
    // Outside the home and the system folder.
    QString outside() const { return m_outside.path(); }

    // A desktop entry at path (absolute), with the [Desktop Entry] lines given.
    QString entry(const QString& path, const QByteArray& lines) const;
    // ~/.local/share/applications/<id>.desktop of Type=Application.
    QString userEntry(const QString& id, const QString& name, const QString& exec = QStringLiteral("true"),
                      const QByteArray& extra = {}) const;
    // An AppImage (the magic at byte 8) at path.
    QString appImage(const QString& path) const;
    // A Flatpak app of the user installation with its exported entry.
    QString flatpak(const QString& id, const QString& name) const;
    // A file of bytes at path, its folders made.
    QString file(const QString& path, qsizetype bytes) const;

private:
    TempDir m_system;
    TempDir m_outside;
    ScopedHome m_home;
    QByteArray m_savedDataDirs;
};

}  // namespace test
