/*
 * Checks how launches that share one socket path settle who serves and who hands over. A test
 * first puts a live server, a stale socket, a plain file or nothing at the path, then claims it or
 * listens there. Later launches and raw peers run on a worker thread, because the server answers
 * from the test thread's event loop. The object holding the server therefore has to stay in scope
 * until the last exchange is over.
 */
#include "Quillmast/model/app/SingleInstance.h"

#include "Quillmast/model/app/InstanceMessage.h"
#include "Quillmast/model/app/InstanceServer.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFuture>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Role = SingleInstance::Role;

class SingleInstanceTest : public ::testing::Test
{
protected:
    // Runs work on a worker, as another process would, while this thread
    // serves the instance's socket.
    template <typename F> static auto fromAnotherLaunch(F work)
    {
        // The worker blocks until the server replies, and qWaitFor keeps this thread's events
        // running meanwhile. Calling result() straight away would stop the loop that has to send
        // that reply.
        auto future = QtConcurrent::run(std::move(work));
        EXPECT_TRUE(QTest::qWaitFor([&future] { return future.isFinished(); }, 10000));
        return future.result();
    }

    Role claimFromAnotherLaunch(const QStringList& arguments)
    {
        // Path and arguments are captured by value, so the worker touches nothing of the fixture.
        // Only the role comes back; the rest of the claim ends on the worker.
        const QString path = m_socketPath;
        return fromAnotherLaunch([path, arguments] { return SingleInstance::claim(path, arguments).role; });
    }

    sockaddr_un address() const
    {
        // The zeroed structure supplies the terminator that memcpy leaves out, so the path has to
        // be shorter than sun_path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = PathCodec::encode(m_socketPath);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        return address;
    }

    // A socket file left by a process that ended without removing it.
    void leaveStaleSocket() const
    {
        // bind makes the file and close leaves it there. Without a listen, a later connect to it
        // is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un bound = address();
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 0);
        ::close(fd);
    }

    // Sends bytes as a peer that speaks no Quillmast and answers the reply.
    QByteArray exchangeRaw(const QByteArray& bytes)
    {
        const sockaddr_un peer = address();
        return fromAnotherLaunch([peer, bytes] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QByteArray reply;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0
                && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()) {
                char buffer[16];
                ssize_t length = 0;
                // Reading goes on until the server closes the connection, so a reply may arrive in
                // several pieces.
                while ((length = ::read(fd, buffer, sizeof buffer)) > 0)
                    reply.append(buffer, length);
            }
            ::close(fd);
            return reply;
        });
    }

    test::TempDir m_dir;
    const QString m_socketPath = m_dir("instance.socket");
};

TEST_F(SingleInstanceTest, LaterLaunchesHandTheirArgumentsToTheFirst)
{
    SingleInstance::Claim first = SingleInstance::claim(m_socketPath, {});
    ASSERT_EQ(first.role, Role::first);
    ASSERT_TRUE(first.server);
    // The spy has to be connected before the first hand-over, since it records only signals sent
    // after that.
    QSignalSpy received(first.server.get(), &InstanceServer::argumentsReceived);

    const QStringList arguments = {"quillmast://open?path=%2Ftmp", "/srv/a folder"};
    EXPECT_EQ(claimFromAnotherLaunch(arguments), Role::handedOver);
    EXPECT_EQ(claimFromAnotherLaunch({}), Role::handedOver);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.at(0).at(0).toStringList(), arguments);
    EXPECT_EQ(received.at(1).at(0).toStringList(), QStringList());

    // Only this user may connect: the socket carries no group or other rights.
    struct stat status
    {
    };
    // The mask keeps the group and other bits: 0600 gives 0, while 0660 would give 060.
    ASSERT_EQ(::lstat(PathCodec::encode(m_socketPath).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedRunIsReplaced)
{
    leaveStaleSocket();
    SingleInstance::Claim first = SingleInstance::claim(m_socketPath, {});
    EXPECT_EQ(first.role, Role::first);
    ASSERT_TRUE(first.server);
    EXPECT_EQ(claimFromAnotherLaunch({"/a"}), Role::handedOver);
}

TEST_F(SingleInstanceTest, AFileInThePlaceOfTheSocketStaysAndTheLaunchRunsAlone)
{
    m_dir.file("instance.socket", "keep me");
    SingleInstance::Claim first = SingleInstance::claim(m_socketPath, {});
    EXPECT_EQ(first.role, Role::first);
    // The first role does not imply a server, so callers have to check the pointer.
    EXPECT_FALSE(first.server);
    QFile file(m_socketPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

TEST_F(SingleInstanceTest, ListeningBesideALiveInstanceFailsAndLeavesItServing)
{
    InstanceServer running(m_socketPath);
    running.listen();
    InstanceServer second(m_socketPath);
    EXPECT_THROW(second.listen(), PlatformException);
    // The failed listen must not have unlinked the path, or this claim would no longer reach the
    // running server.
    EXPECT_EQ(claimFromAnotherLaunch({"/a"}), Role::handedOver);
}

TEST_F(SingleInstanceTest, AnUnreadableHandOverIsRefusedAndNotDelivered)
{
    InstanceServer server(m_socketPath);
    server.listen();
    QSignalSpy received(&server, &InstanceServer::argumentsReceived);
    // The first message has the right magic and a bad remainder, the second lacks the magic
    // altogether.
    EXPECT_EQ(exchangeRaw(InstanceMessage::magic + QByteArray(4, '\xff')), InstanceMessage::refusedReply);
    EXPECT_EQ(exchangeRaw("GET / HTTP/1.0\r\n\r\n"), InstanceMessage::refusedReply);
    EXPECT_EQ(received.size(), 0);
}

}  // namespace
