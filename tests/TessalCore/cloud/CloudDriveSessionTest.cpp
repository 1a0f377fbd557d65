// A request of a cloud drive session that a transfer's cancel aborts.

#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace {

// A listener that takes connections and never answers.
class SilentServer
{
public:
    // The port is left at 0, so the system picks a free one at bind; getsockname then reads back
    // which it was.
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        // The descriptor stays at -1 unless acceptOne() has run.
        if (m_client >= 0)
            ::close(m_client);
        ::close(m_fd);
    }

    int port() const { return m_port; }
    // Blocks until the client has connected.
    void acceptOne() { m_client = ::accept(m_fd, nullptr, nullptr); }

private:
    int m_fd = -1;
    int m_client = -1;
    int m_port = 0;
};

TEST(CloudDriveSessionTest, ATransfersCancelDuringARequestEndsItAsACancel)
{
    SilentServer server;
    HttpClient client;
    CloudDriveSession session(client);
    session.open(QStringLiteral("token"));
    const auto token = std::make_shared<TransferCancellationToken>();
    std::optional<TessalError::Kind> kind;
    // The request is not handed the token; it is tied to it only by the scope open around fetch()
    // on this thread.
    std::thread fetching([&] {
        TransferScope scope(token, nullptr);
        CloudDriveSession::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/monitor").arg(server.port()));
        try {
            session.fetch(request);
        } catch (const TessalError& error) {
            kind = error.kind();
        }
    });
    // Waiting for the connection first makes sure the cancel hits a request under way, not one yet
    // to start.
    server.acceptOne();
    token->cancel();
    // Joining before kind is read keeps the two threads from touching it at once.
    fetching.join();
    // An empty kind means that fetch() returned without a TessalError.
    ASSERT_TRUE(kind);
    EXPECT_EQ(*kind, TessalError::Kind::operationCancelled);
}

TEST(CloudDriveSessionTest, ClosingTheSessionDuringARequestStaysANetworkFailure)
{
    SilentServer server;
    HttpClient client;
    CloudDriveSession session(client);
    session.open(QStringLiteral("token"));
    std::optional<TessalError::Kind> kind;
    // No transfer scope is opened here, so the abort comes from close() alone and must not be
    // reported as a cancel.
    std::thread fetching([&] {
        CloudDriveSession::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/monitor").arg(server.port()));
        try {
            session.fetch(request);
        } catch (const TessalError& error) {
            kind = error.kind();
        }
    });
    // As above, the session is closed only once the server has the connection, while fetch() waits
    // for an answer that never comes.
    server.acceptOne();
    session.close();
    fetching.join();
    ASSERT_TRUE(kind);
    EXPECT_EQ(*kind, TessalError::Kind::networkError);
}

}  // namespace
