#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the application remover reads of a desktop entry: the keys of its
// [Desktop Entry] group, untranslated. The bytes come from the user's disk
// and may be anything.
struct DesktopEntry
{
    QString type;
    QString name;
    QString exec;
    QString icon;
    // X-Flatpak: the Flatpak app the entry launches.
    QString flatpakId;
    // Hidden=true: the entry counts as deleted.
    bool hidden = false;
    // X-GNOME-Autostart-enabled=false switches an autostart entry off.
    bool autostartEnabled = true;

    bool isApplication() const { return type == QLatin1String("Application"); }

    // Reads a desktop entry with GLib's key-file reader; none when the
    // bytes are no key file or have no [Desktop Entry] group.
    static std::optional<DesktopEntry> parse(const QByteArray& bytes);

    // The program the Exec line runs: its first word after an "env" and
    // the variable assignments that follow it, unquoted as the desktop
    // entry rules say. Empty when the line cannot be split.
    QString program() const;
};
