#include "tests/Quillmast/platform/FakeUDisks2.h"

#include "TessalCore/core/PathCodec.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QMap>

using FakeInterfaces = QMap<QString, QVariantMap>;
using FakeManagedObjects = QMap<QDBusObjectPath, FakeInterfaces>;
// QVariant::fromValue needs this. The aliases keep the commas of the map types out of the macro,
// which would take them as separate arguments.
Q_DECLARE_METATYPE(FakeManagedObjects)

namespace test {

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kPrefix = QStringLiteral("org.freedesktop.UDisks2.");

QString blockPath(const QString& name)
{
    return kRoot + QStringLiteral("/block_devices/") + name;
}

QString drivePath(const QString& name)
{
    return kRoot + QStringLiteral("/drives/") + name;
}

}  // namespace

PrivateSystemBus& PrivateSystemBus::shared()
{
    static PrivateSystemBus bus;
    return bus;
}

PrivateSystemBus::PrivateSystemBus()
    : m_folder(QDir::tempPath() + QStringLiteral("/qm-system-bus-")
               + QString::number(QCoreApplication::applicationPid()))
{
    // The folder must exist before PrivateDBus writes its configuration there.
    QDir().mkpath(m_folder);
    m_bus = std::make_unique<PrivateDBus>(m_folder, QStringLiteral("system"));
    m_address = m_bus->address();
    // Must happen before Qt first opens its system bus in this process, because Qt keeps that
    // connection afterwards.
    if (!m_address.isEmpty())
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
}

PrivateSystemBus::~PrivateSystemBus()
{
    // Stops the daemon before its folder is removed; as a member it would otherwise go only after
    // this body.
    m_bus.reset();
    QDir(m_folder).removeRecursively();
}

class FakeUDisks2::Service : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex);
        // Answered before the recording step below, so calls() does not list it.
        if (message.member() == QLatin1String("GetManagedObjects")) {
            connection.send(message.createReply(QVariant::fromValue(objects())));
            return true;
        }
        // A block and its drive share the last path element: both .../block_devices/sdb1 and
        // .../drives/sdb1 give "sdb1", so a failure set on a disk applies to a call on either
        // object.
        const QString name = message.path().section(QLatin1Char('/'), -1);
        calls.append(message.member() + QLatin1Char(' ') + message.path());
        for (const Disk& disk : std::as_const(disks)) {
            if (disk.name == name && disk.failingMethod == message.member()) {
                connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.UDisks2.Error.Failed"), disk.failure));
                return true;
            }
        }
        // Any other method gets an empty reply, which the caller sees as success, even for a path
        // that matches no disk.
        connection.send(message.createReply());
        return true;
    }

    // Expects the caller to hold the mutex. Locking it here would deadlock, since a QMutex is not
    // recursive by default.
    FakeManagedObjects objects() const
    {
        FakeManagedObjects objects;
        for (const Disk& disk : disks) {
            QVariantMap block{
                {QStringLiteral("IdLabel"), disk.label},
                {QStringLiteral("HintIconName"), disk.iconName},
                {QStringLiteral("HintSymbolicIconName"), QString()},
                {QStringLiteral("HintSystem"), disk.hintSystem},
                {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drivePath(disk.name)))}};
            // With nothing mounted the list stays empty, but the Filesystem interface is still
            // offered.
            QList<QByteArray> mountPoints;
            if (!disk.mountPoint.isEmpty())
                mountPoints.append(disk.mountPoint + '\0');
            FakeInterfaces blockInterfaces{
                {kPrefix + QStringLiteral("Block"), block},
                {kPrefix + QStringLiteral("Filesystem"),
                 {{QStringLiteral("MountPoints"), QVariant::fromValue(mountPoints)}}}};
            objects.insert(QDBusObjectPath(blockPath(disk.name)), blockInterfaces);
            QVariantMap drive{{QStringLiteral("Removable"), disk.removable},
                              {QStringLiteral("MediaRemovable"), disk.mediaRemovable},
                              {QStringLiteral("Ejectable"), disk.ejectable},
                              {QStringLiteral("CanPowerOff"), disk.canPowerOff}};
            objects.insert(QDBusObjectPath(drivePath(disk.name)),
                           {{kPrefix + QStringLiteral("Drive"), drive}});
        }
        return objects;
    }

    mutable QMutex mutex;
    QList<Disk> disks;
    QStringList calls;
};

FakeUDisks2::FakeUDisks2()
    : m_service(std::make_unique<Service>())
    , m_connection(QStringLiteral("fake-udisks2"))
{
    // QtDBus can only marshal types registered with it, so this comes before any reply can be
    // sent.
    qDBusRegisterMetaType<QList<QByteArray>>();
    qDBusRegisterMetaType<FakeInterfaces>();
    qDBusRegisterMetaType<FakeManagedObjects>();
    const QString address = PrivateSystemBus::shared().address();
    if (address.isEmpty())
        return;
    m_connection = QDBusConnection::connectToBus(address, QStringLiteral("fake-udisks2"));
    // The object is registered before the name, so a client that sees the service appear already
    // finds its objects. SubPath passes calls for all paths below kRoot to the same handler. A
    // failed step skips the rest and leaves isRunning() false.
    m_running = m_connection.isConnected()
        && m_connection.registerVirtualObject(kRoot, m_service.get(), QDBusConnection::SubPath)
        && m_connection.registerService(QStringLiteral("org.freedesktop.UDisks2"));
}

FakeUDisks2::~FakeUDisks2()
{
    // The name and the object are withdrawn while m_service still exists; members are destroyed
    // only after this body.
    if (m_connection.isConnected()) {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.UDisks2"));
        m_connection.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks2"));
}

void FakeUDisks2::addDisk(const Disk& disk)
{
    QMutexLocker lock(&m_service->mutex);
    m_service->disks.append(disk);
}

QStringList FakeUDisks2::calls() const
{
    QMutexLocker lock(&m_service->mutex);
    // The copy is made under the lock, so the caller's list does not change with later calls.
    return m_service->calls;
}

}  // namespace test
