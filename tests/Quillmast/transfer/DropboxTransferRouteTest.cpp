/*
 * Copies a folder tree from the local disk to a fake Dropbox server with the transfer engine, then
 * copies one file back. SetUp connects the provider to the fake, copy builds a transfer request
 * between any two providers and waits for the engine, and the test then reads the fake's stored
 * files and its request log. The fake is shared, so it has to be reset before it is used.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/support/DropboxFakePeer.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

// F5 from the local pane to a Dropbox pane and back: each file of a tree
// goes up as one upload of known length (the engine's check of each new
// name reads "not found" as free), and comes down again (checked at the
// fake of tests/peers/dropbox-fake.py).

namespace {

class DropboxTransferRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FAIL returns from SetUp, and GoogleTest then skips the test body, so a fake that did not
        // start is reported with its own reason.
        if (!fake().isRunning())
            FAIL() << fake().failure().toStdString();
        fake().reset();
        fake().allowToken(QStringLiteral("test-token"));
        m_dropbox->connect();
        // The second reset keeps what connecting left at the fake out of the test's results.
        fake().reset();
    }

    static test::DropboxFakePeer& fake() { return test::DropboxFakePeer::shared(); }

    // The source must exist, because its item is looked up before the engine starts. An error
    // thrown by the copy leaves this method and fails the test.
    void copy(const std::shared_ptr<TessalProvider>& from, const QString& source,
              const std::shared_ptr<TessalProvider>& to, const QString& destination)
    {
        ItemTransferRequest request;
        request.item = from->stat(source);
        request.destPath = destination;
        request.sourceProvider = from;
        request.destProvider = to;
        QCoro::waitFor(m_engine.performCrossProviderCopy(request));
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    // Both providers are held by their base type, so copy accepts them in either direction.
    std::shared_ptr<TessalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    std::shared_ptr<TessalProvider> m_dropbox = fake().provider();
};

TEST_F(DropboxTransferRouteTest, AFolderFromTheLocalPaneArrivesComplete)
{
    // 2 MiB plus 3 bytes, 2097155 in all: an odd length, so the data does not end on an even block
    // boundary.
    const QByteArray big(2 * 1024 * 1024 + 3, 'd');
    m_dir.mkdir(QStringLiteral("tree/sub/deeper"));
    m_dir.file(QStringLiteral("tree/a.txt"), "a");
    m_dir.file(QStringLiteral("tree/sub/b.txt"), "bb");
    m_dir.file(QStringLiteral("tree/sub/deeper/big.bin"), big);
    m_dir.file(QStringLiteral("tree/sub/deeper/empty"), {});

    copy(m_local, m_dir(QStringLiteral("tree")), m_dropbox, QStringLiteral("/tree"));

    QMap<QString, QByteArray> arrived;
    QStringList folders;
    for (const QJsonValue& value : fake().files()) {
        const QJsonObject file = value.toObject();
        // The fake lists folders and files together; the flag separates them, so an entry of the
        // wrong kind changes both results.
        if (file.value("folder").toBool())
            folders.append(file.value("path").toString());
        else
            arrived.insert(file.value("path").toString(), file.value("data").toString().toLatin1());
    }
    EXPECT_EQ(folders, (QStringList{QStringLiteral("/tree"), QStringLiteral("/tree/sub"),
                                    QStringLiteral("/tree/sub/deeper")}));
    ASSERT_EQ(arrived.size(), 4);
    EXPECT_EQ(arrived.value(QStringLiteral("/tree/a.txt")), QByteArray("a"));
    EXPECT_EQ(arrived.value(QStringLiteral("/tree/sub/b.txt")), QByteArray("bb"));
    // Compared as a plain bool, so a failure does not print two megabytes of data.
    EXPECT_TRUE(arrived.value(QStringLiteral("/tree/sub/deeper/big.bin")) == big);
    EXPECT_EQ(arrived.value(QStringLiteral("/tree/sub/deeper/empty")), QByteArray(""));
    for (const QJsonValue& entry : fake().log()) {
        const QJsonObject request = entry.toObject();
        if (request.value("path").toString() != QLatin1String("/2/files/upload"))
            continue;
        const QJsonObject headers = request.value("headers").toObject();
        EXPECT_FALSE(headers.contains("transfer-encoding"));
        // A missing length header would read as 0 and so fail for the files that have content. The
        // size is what the fake recorded for the request.
        EXPECT_EQ(headers.value("content-length").toString().toLongLong(), request.value("size").toInteger());
        EXPECT_TRUE(headers.value("dropbox-api-arg").toString().startsWith(QLatin1String("{\"path\":\"/tree/")));
    }

    // The way back uses the largest file, under a new name, so the local original cannot be
    // mistaken for the result.
    copy(m_dropbox, QStringLiteral("/tree/sub/deeper/big.bin"), m_local, m_dir(QStringLiteral("back.bin")));
    QFile back(m_dir(QStringLiteral("back.bin")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == big);
}

}  // namespace
