/*
 * Runs a provider against a local Python server that refuses MOVE, and checks that overwriting a
 * file still leaves the new bytes in the target and no other entry in the folder. Each test gets
 * its own server process: SetUp() starts it, reads its port and connects, and TearDown() ends it.
 */
#include "TessalCore/core/ByteStream.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "tests/support/PeerRequired.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace webDAVRefusedMoveTest {

namespace {

QStringList namesIn(TessalProvider& provider, const QString& folder)
{
    QStringList names;
    for (const FileItem& item : provider.ls(folder, true).drain())
        names << item.name();
    // Sorted so that the comparison does not hang on the order the server lists in.
    names.sort();
    return names;
}

// Against tests/peers/dav-no-move.py, a server that refuses MOVE: the
// temporary goes, and one PUT onto the target follows.
class WebDAVRefusedMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QM_DAV_NO_MOVE_PEER)});
        QString port;
        // Reads on until the port is announced, skipping other lines; "PORT=8123" gives "8123".
        // The loop also ends when 30 seconds pass without output or the process exits, and the
        // port is then still empty.
        while (port.isEmpty() && m_server.waitForReadyRead(30000)) {
            const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("PORT=")))
                port = line.mid(5);
        }
        if (port.isEmpty())
            QM_PEER_DID_NOT_START(QString::fromUtf8(m_server.readAllStandardError()));
        m_provider = std::make_unique<WebDAVProvider>(
            WebDAVConnectionConfig{QStringLiteral("http://127.0.0.1:%1/").arg(port), {}, {}, false});
        m_provider->connect();
    }
    void TearDown() override
    {
        m_server.kill();
        // Waits so that the process is gone before its QProcess is destroyed.
        m_server.waitForFinished();
    }

    QProcess m_server;
    std::unique_ptr<WebDAVProvider> m_provider;
};

}  // namespace

TEST_F(WebDAVRefusedMoveTest, AWriteGoesInPlaceAndLeavesNoTemporary)
{
    // The file has to exist first, so that the second write replaces it.
    m_provider->write(QStringLiteral("/f"), "old", false);
    m_provider->write(QStringLiteral("/f"), "new", true);
    EXPECT_EQ(m_provider->read(QStringLiteral("/f")), "new");
    EXPECT_EQ(namesIn(*m_provider, QStringLiteral("/")), QStringList{"f"});
}

// A stream cannot be read twice: what reached the temporary is what the
// target gets.
TEST_F(WebDAVRefusedMoveTest, AStreamGoesInPlaceFromWhatReachedTheTemporary)
{
    m_provider->write(QStringLiteral("/g"), "old", false);
    QList<QByteArray> pieces{"first piece, ", QByteArray(300000, 'x'), "last piece"};
    // Joined before the write, because the reading function below empties the list as it goes.
    const QByteArray whole = pieces.join();
    // An empty array tells the provider that the stream has ended.
    m_provider->writeStream(
        QStringLiteral("/g"), [&] { return pieces.isEmpty() ? QByteArray() : pieces.takeFirst(); }, true);
    EXPECT_EQ(m_provider->read(QStringLiteral("/g")), whole);
    EXPECT_EQ(namesIn(*m_provider, QStringLiteral("/")), QStringList{"g"});
}

}  // namespace webDAVRefusedMoveTest
