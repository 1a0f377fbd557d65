/*
 * Reads the UDisks2 object tree in one D-Bus call and turns it into a table from mount point to
 * volume, which eject() then uses to find what to unmount. managedObjects() unpacks the reply by
 * hand, volumesByMountPoint() picks out the mounted blocks, and volumeOf() joins a block with the
 * properties of its drive. Nothing is cached, so each lookup asks the service afresh. A service
 * that gives no usable answer yields nullopt, which differs from an empty table: there the service
 * did answer, but named no mount point.
 */
#include "Quillmast/model/platform/UDisks2Volumes.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
// A drive that does not answer in this time is as good as absent.
constexpr int kCallTimeoutMs = 10000;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QString, Interfaces>;

// Failure does not throw: a refused or timed-out call comes back as an error message, so callers
// must test the reply's type before they use its arguments.
QDBusMessage call(const QString& object, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, object, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::systemBus().call(message, QDBus::Block, kCallTimeoutMs);
}

// Reads one a{sv} from where the argument stands and leaves it just after that map, which is what
// the loop in managedObjects() relies on.
QVariantMap readProperties(const QDBusArgument& argument)
{
    QVariantMap properties;
    argument >> properties;
    return properties;
}

std::optional<ManagedObjects> managedObjects()
{
    if (!QDBusConnection::systemBus().isConnected())
        return std::nullopt;
    const QDBusMessage reply
        = call(QStringLiteral("/org/freedesktop/UDisks2"),
               QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    // Object path to interface name to property name to value. The unpacking below assumes exactly
    // this nesting, so any other shape is refused before the first read.
    if (argument.currentSignature() != QLatin1String("a{oa{sa{sv}}}"))
        return std::nullopt;
    ManagedObjects objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        argument.beginMapEntry();
        argument >> path;
        // The inner map has to be closed before the entry that holds it; the begin and end calls
        // must pair up in this order for the next entry to be read from the right place.
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            argument.beginMapEntry();
            argument >> name;
            interfaces.insert(name, readProperties(argument));
            argument.endMapEntry();
        }
        argument.endMap();
        argument.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

// Filesystem.MountPoints: byte arrays ending in a NUL.
QStringList mountPointsOf(const QVariantMap& filesystem)
{
    // The property sits inside a variant, so it may arrive still packed as a QDBusArgument or
    // already as a list; both forms are taken. A missing property gives an empty list.
    const QVariant value = filesystem.value(QStringLiteral("MountPoints"));
    QList<QByteArray> raw;
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> raw;
    else
        raw = value.value<QList<QByteArray>>();
    QStringList mountPoints;
    for (QByteArray bytes : std::as_const(raw)) {
        // The NUL is no part of the path: the bytes "/mnt/usb\0" become "/mnt/usb", the form
        // callers look up. An entry of NULs alone is dropped below.
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        if (!bytes.isEmpty())
            mountPoints.append(PathCodec::decode(bytes));
    }
    return mountPoints;
}

QString objectPathOf(const QVariant& value)
{
    return value.value<QDBusObjectPath>().path();
}

UDisks2Volume volumeOf(const QString& blockObject, const Interfaces& interfaces,
                       const ManagedObjects& objects)
{
    const QVariantMap block = interfaces.value(kBlock);
    UDisks2Volume volume;
    volume.blockObject = blockObject;
    volume.label = block.value(QStringLiteral("IdLabel")).toString();
    volume.iconName = block.value(QStringLiteral("HintIconName")).toString();
    if (volume.iconName.isEmpty())
        volume.iconName = block.value(QStringLiteral("HintSymbolicIconName")).toString();
    volume.hintSystem = block.value(QStringLiteral("HintSystem")).toBool();
    const QString drive = objectPathOf(block.value(QStringLiteral("Drive")));
    // UDisks2 writes "/" for a block without a drive. The volume then keeps an empty driveObject
    // and false drive flags, which eject() reads as nothing to do beyond the unmount.
    if (drive.isEmpty() || drive == QLatin1String("/") || !objects.contains(drive))
        return volume;
    const QVariantMap properties = objects.value(drive).value(kDrive);
    volume.driveObject = drive;
    volume.driveRemovable = properties.value(QStringLiteral("Removable")).toBool();
    volume.mediaRemovable = properties.value(QStringLiteral("MediaRemovable")).toBool();
    volume.driveEjectable = properties.value(QStringLiteral("Ejectable")).toBool();
    volume.driveCanPowerOff = properties.value(QStringLiteral("CanPowerOff")).toBool();
    return volume;
}

QHash<QString, UDisks2Volume> volumesByMountPoint(const ManagedObjects& objects)
{
    QHash<QString, UDisks2Volume> volumes;
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        // Whole disks and unformatted partitions lack the Filesystem interface, so they never
        // reach the table.
        if (!object->contains(kFilesystem) || !object->contains(kBlock))
            continue;
        const UDisks2Volume volume = volumeOf(object.key(), *object, objects);
        // A file system mounted in two places gets two entries with the same volume; one that is
        // not mounted gets none.
        for (const QString& mountPoint : mountPointsOf(object->value(kFilesystem)))
            volumes.insert(mountPoint, volume);
    }
    return volumes;
}

QString errorText(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

// Unmount, Eject and PowerOff each take a single a{sv} of options; an empty one asks for the
// defaults.
const QVariant kNoOptions = QVariant::fromValue(QVariantMap());

}  // namespace

std::optional<QHash<QString, UDisks2Volume>> UDisks2Volumes::mounted()
{
    const auto objects = managedObjects();
    if (!objects)
        return std::nullopt;
    return volumesByMountPoint(*objects);
}

std::optional<QString> UDisks2Volumes::eject(const QString& mountPoint)
{
    // The lookup needs the mount point spelled exactly as the table has it; a trailing slash would
    // make it unknown.
    const auto volumes = mounted();
    if (!volumes)
        return QStringLiteral("The disk service (UDisks2) cannot be reached to eject %1.").arg(mountPoint);
    if (!volumes->contains(mountPoint))
        return QStringLiteral("%1 is not a drive the disk service (UDisks2) manages.").arg(mountPoint);
    const UDisks2Volume volume = volumes->value(mountPoint);
    // The unmount comes first and its failure ends the call, so a drive is not ejected or powered
    // off when its file system could not be unmounted.
    const QDBusMessage unmounted
        = call(volume.blockObject, kFilesystem, QStringLiteral("Unmount"), {kNoOptions});
    if (unmounted.type() != QDBusMessage::ReplyMessage)
        return errorText(unmounted);
    if (volume.driveObject.isEmpty())
        return std::nullopt;
    QString method;
    // Eject wins when the drive offers both. A drive that offers neither is done once unmounted,
    // and that counts as success.
    if (volume.driveEjectable)
        method = QStringLiteral("Eject");
    else if (volume.driveCanPowerOff)
        method = QStringLiteral("PowerOff");
    else
        return std::nullopt;
    const QDBusMessage done = call(volume.driveObject, kDrive, method, {kNoOptions});
    if (done.type() != QDBusMessage::ReplyMessage) {
        DiagnosticLog::shared().log(QStringLiteral("sidebar"),
                                    QStringLiteral("%1 of %2 after unmounting %3 failed: %4")
                                        .arg(method, volume.driveObject, mountPoint, errorText(done)));
    }
    return std::nullopt;
}
