/*
 * Checks that revealing a file asks the desktop's file manager over D-Bus with the exact bytes of
 * its path. A private bus daemon is started, a stub takes the file manager's name and object path
 * on one connection, and the code under test calls it through another. Both connections live in
 * this process, so the event loop has to turn for the call and its reply to get through.
 */
#include "Quillmast/ui/files/DesktopReveal.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The file manager's side of the call: records what ShowItems was asked.
class FileManagerStub : public QDBusVirtualObject
{
public:
    QList<QVariantList> calls;

    // Empty because callers here send their message without asking for a description first.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message unhandled, and D-Bus then answers the caller with an
        // error.
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems")
            return false;
        calls.append(message.arguments());
        // A virtual object has to send its own reply; without it the caller's pending call would
        // stay open.
        connection.send(message.createReply());
        return true;
    }
};

// A session bus of the test's own, so the desktop's file manager is never asked.
class PrivateBus
{
public:
    explicit PrivateBus(const QString& folder)
    {
        QFile config(folder + "/bus.conf");
        config.open(QIODevice::WriteOnly);
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir="
                     + PathCodec::encode(folder)
                     + "</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // Closing flushes the configuration to disk before the daemon reads it.
        config.close();
        QProcess daemon;
        // With --fork the started process ends once the daemon is ready, so waiting for its end is
        // enough. Address and process id are both printed to standard output, one per line.
        daemon.start("dbus-daemon",
                     {"--config-file=" + config.fileName(), "--fork", "--print-address=1", "--print-pid=1"});
        daemon.waitForFinished();
        const QStringList lines
            = QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // If the daemon didn't start, the address stays empty, which the test asserts against.
        if (lines.size() == 2) {
            address = lines.at(0);
            m_pid = lines.at(1).toLongLong();
        }
    }
    ~PrivateBus()
    {
        // The forked daemon outlives its QProcess and has to be ended by hand. Zero must not get
        // through, as kill() would then signal the test's own process group.
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGTERM);
    }

    QString address;

private:
    qint64 m_pid = 0;
};

TEST(DesktopRevealTest, ShowItemsGetsTheFileUriOfTheExactBytes)
{
    test::TempDir dir;
    PrivateBus bus(dir.path());
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection server = QDBusConnection::connectToBus(bus.address, "file-manager");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "application");
    ASSERT_TRUE(server.isConnected() && client.isConnected());
    FileManagerStub stub;
    ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/FileManager1", &stub));
    ASSERT_TRUE(server.registerService("org.freedesktop.FileManager1"));

    // The byte E9 alone is not UTF-8, yet it has to arrive as %E9. The space becomes %20 and the
    // hash %23, since a bare hash would start a fragment.
    revealInDesktop(PathCodec::decode(QByteArray("/srv/My Files/caf\xE9#1.txt")), client);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !stub.calls.isEmpty(); }));
    ASSERT_EQ(stub.calls.size(), 1);
    const QVariantList& arguments = stub.calls.first();
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments.at(0).toStringList(), QStringList{"file:///srv/My%20Files/caf%E9%231.txt"});
    EXPECT_EQ(arguments.at(1).toString(), QString());
    // The reply reaches the application, which lets go of the call.
    ASSERT_TRUE(QTest::qWaitFor([] { return !qApp->findChild<QDBusPendingCallWatcher*>(); }, 10000));
    // The stub is a local object, so the connection has to let go of it before it is destroyed.
    server.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");
    QDBusConnection::disconnectFromBus("application");
}

}  // namespace
