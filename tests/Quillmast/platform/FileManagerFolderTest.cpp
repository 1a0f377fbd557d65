/*
 * Checks that showFolderInFileManager calls ShowFolders on the file manager's D-Bus service with a
 * correctly escaped file URI. A stub service and the calling side each have a connection to a
 * private session bus, so the request crosses a real daemon. The stub records the arguments, and
 * the test waits for them and compares the URI.
 */
#include "Quillmast/model/platform/FileManagerFolder.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/platform/PrivateDBus.h"
#include "tests/support/TempDir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The file manager's side: records what ShowFolders was asked.
class FileManagerStub : public QDBusVirtualObject
{
public:
    QList<QVariantList> calls;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message to QtDBus as not handled, so only a call with the
        // right interface and member is recorded.
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowFolders")
            return false;
        calls.append(message.arguments());
        connection.send(message.createReply());
        return true;
    }
};

TEST(FileManagerFolderTest, ShowFoldersGetsTheFileUriOfTheExactBytes)
{
    test::TempDir dir;
    test::PrivateDBus bus(dir.path(), "session");
    ASSERT_FALSE(bus.address().isEmpty()) << "the private bus did not start";
    {
        QDBusConnection server = QDBusConnection::connectToBus(bus.address(), "file-manager");
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "application");
        FileManagerStub stub;
        ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/FileManager1", &stub));
        ASSERT_TRUE(server.registerService("org.freedesktop.FileManager1"));

        // A lone \xE9 is not valid UTF-8, so the byte must survive decoding and come out as %E9.
        // The '#' must become %23, or it would start a URI fragment.
        showFolderInFileManager(PathCodec::decode(QByteArray("/home/me/.local/share/Trash/files #\xE9")),
                                client);

        // The wait runs the event loop, which the stub needs in order to receive the call.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stub.calls.isEmpty(); }, 20000));
        // ShowFolders takes a list of URIs and a startup id; only the list is compared.
        ASSERT_EQ(stub.calls.first().size(), 2);
        EXPECT_EQ(stub.calls.first().at(0).toStringList(),
                  QStringList{"file:///home/me/.local/share/Trash/files%20%23%E9"});
        server.unregisterObject("/org/freedesktop/FileManager1");
    }
    QDBusConnection::disconnectFromBus("file-manager");
    QDBusConnection::disconnectFromBus("application");
}

}  // namespace
