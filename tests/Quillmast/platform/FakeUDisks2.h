#pragma once

#include "tests/Quillmast/platform/PrivateDBus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

namespace test {

// A private bus for the process, standing in for the system bus: a
// dbus-daemon of the test's own, named by DBUS_SYSTEM_BUS_ADDRESS from the
// first use to the end of the process (Qt keeps its system bus connection
// for the process's life).
class PrivateSystemBus
{
public:
    // Starts the bus on first use; address() is empty when it could not start.
    static PrivateSystemBus& shared();
    ~PrivateSystemBus();

    const QString& address() const { return m_address; }

private:
    PrivateSystemBus();

    QString m_folder;
    std::unique_ptr<PrivateDBus> m_bus;
    QString m_address;
};

// org.freedesktop.UDisks2 on the private system bus: block objects with a
// file system and a drive each, answering GetManagedObjects, Unmount, Eject
// and PowerOff, and recording every method called ("Unmount <object>").
class FakeUDisks2
{
public:
    struct Disk
    {
        QString name;  // the last element of the block's and the drive's object paths
        QByteArray mountPoint;  // empty: a block with nothing mounted
        QString label;
        QString iconName;
        bool hintSystem = false;
        bool removable = false;
        bool mediaRemovable = false;
        bool ejectable = false;
        bool canPowerOff = false;
        // An error message for the method of that name, such as "Unmount".
        QString failingMethod;
        QString failure;
    };

    // Registers the service; isRunning() says whether that worked.
    FakeUDisks2();
    ~FakeUDisks2();

    bool isRunning() const { return m_running; }
    void addDisk(const Disk& disk);
    QStringList calls() const;

private:
    class Service;
    std::unique_ptr<Service> m_service;
    QDBusConnection m_connection;
    bool m_running = false;
};

}  // namespace test
