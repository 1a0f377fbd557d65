#pragma once

#include <QHash>
#include <QString>

#include <optional>

// What UDisks2 says of one mounted file system: its block object and the
// drive that holds it.
struct UDisks2Volume
{
    QString blockObject;
    // The drive's object; empty when the block belongs to none (a loop device).
    QString driveObject;
    // Block.IdLabel: the file system's label.
    QString label;
    // Block.HintIconName, else Block.HintSymbolicIconName.
    QString iconName;
    // Block.HintSystem: part of the machine, not something the user plugs in.
    bool hintSystem = false;
    bool driveRemovable = false;
    bool mediaRemovable = false;
    bool driveEjectable = false;
    bool driveCanPowerOff = false;

    bool operator==(const UDisks2Volume&) const = default;
};

// The UDisks2 service (org.freedesktop.UDisks2) on the system bus, which
// DBUS_SYSTEM_BUS_ADDRESS names where it is set. Every call blocks on the
// bus: run them on the I/O pool, never on the GUI thread.
class UDisks2Volumes
{
public:
    // Every mounted file system the service manages, by mount point (one
    // entry per mount point of Filesystem.MountPoints); none when the
    // service cannot be asked.
    static std::optional<QHash<QString, UDisks2Volume>> mounted();

    // Unmounts the file system mounted at mountPoint, then ejects its drive,
    // or powers it off where only that is offered. Returns the reason the
    // unmount failed (the D-Bus error's message); a failure after the
    // unmount is only logged, since the volume has already gone.
    static std::optional<QString> eject(const QString& mountPoint);
};
