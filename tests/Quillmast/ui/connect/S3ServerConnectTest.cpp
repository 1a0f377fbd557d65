// Opening a bucket of the private S3 server from the S3 dialog into a pane,
// and sharing an object of it, as the user reaches them.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/connect/S3ConnectionDialog.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/s3/S3Provider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/S3Peer.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

#include <future>

namespace {

// Each test gets its own main window, whose alerts go to a scripted prompter, so the test supplies
// the answers and can read afterwards what was asked. The S3 server is shared by the tests, which
// is why objects go below a prefix that is unique to the fixture instance.
class S3ServerConnectTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs,
        // then with an empty m_window.
        ASSERT_TRUE(test::S3Peer::shared().isRunning()) << test::S3Peer::shared().failure().toStdString();
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    void TearDown() override
    {
        // The window goes first so that it starts no more work, then the pool is drained. Work
        // still running there would otherwise overlap the destruction of the fixture's members.
        m_window.reset();
        ioPool()->waitForDone();
    }

    PaneManager& left() { return m_window->dualPaneController().leftPaneManager(); }
    QStringList names() { return test::names(left().filteredItems()); }

    bool showsS3Folder(const QString& path, const QString& name)
    {
        // qWaitFor keeps the event loop turning, which the asynchronous listing needs. Path and
        // provider can change before the items arrive, so the check also wants loading finished
        // and the name present.
        return QTest::qWaitFor(
            [&] {
                return dynamic_cast<S3Provider*>(left().provider().get()) && left().currentPath() == path
                    && !left().isLoading() && names().contains(name);
            },
            20000);
    }

    // Puts objects below a prefix of this test's own with a provider of its own.
    void putObjects(const QStringList& keys)
    {
        // The blocking S3 calls run on a thread of their own. Capturing by reference is sound
        // because get() waits for the thread, and it also rethrows what the provider throws, which
        // fails the test.
        std::async(std::launch::async, [&] {
            const test::S3Peer& peer = test::S3Peer::shared();
            S3Provider provider(S3ConnectionConfig::minio(peer.endpoint(), peer.accessKeyId(),
                                                          peer.secretAccessKey(), test::S3Peer::bucket()));
            provider.connect();
            // The text is derived from the key, so "shared file.txt" holds "content of shared
            // file.txt", which the download through the shared link is compared with.
            for (const QString& key : keys)
                provider.write(QLatin1Char('/') + m_prefix + key, "content of " + key.toUtf8(), true);
        }).get();
    }

    // Fills the dialog of Go > Connect to S3 Storage... for the private server.
    S3ConnectionDialog* fillDialog(const QString& secret)
    {
        // Returns null when the command does not run or no dialog results, so callers must assert
        // the pointer before they use it.
        if (!m_window->commands().run(CommandId::connectS3))
            return nullptr;
        S3ConnectionDialog* dialog = m_window->connectionLaunchers().s3Dialog();
        if (!dialog)
            return nullptr;
        dialog->providerPopup()->setCurrentText(QStringLiteral("MinIO"));
        dialog->endpointField()->setText(test::S3Peer::shared().endpoint());
        dialog->accessKeyField()->setText(test::S3Peer::shared().accessKeyId());
        dialog->secretKeyField()->setText(secret);
        dialog->bucketField()->setText(test::S3Peer::bucket());
        return dialog;
    }

    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    // Declared after the activities and the prompter it was given pointers or references to, so it
    // would be destroyed before them even without the reset in TearDown.
    std::unique_ptr<MainWindow> m_window;
    const QString m_prefix = test::S3Peer::uniquePrefix(QStringLiteral("pane"));
};

TEST_F(S3ServerConnectTest, ConnectingFromTheDialogListsTheBucketAndSharesAnObject)
{
    // The second key is there for its slash: S3 has no real folders, so "sub" can appear in the
    // listing just because a key continues below it.
    putObjects({QStringLiteral("shared file.txt"), QStringLiteral("sub/inner.txt")});
    S3ConnectionDialog* dialog = fillDialog(test::S3Peer::shared().secretAccessKey());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), m_window.get());

    // Waits for the coroutine of the dialog, not for the pane's listing, which is why
    // showsS3Folder polls afterwards.
    QCoro::waitFor(dialog->connectToBucket());

    // The prefix ends in a separator that the listing leaves out of the folder's name, so the last
    // character is cut before comparing.
    QString folderName = m_prefix;
    folderName.chop(1);
    ASSERT_TRUE(showsS3Folder(QStringLiteral("/"), folderName)) << left().errorMessage().toStdString();
    ASSERT_TRUE(left().activeCredential());
    EXPECT_EQ(left().activeCredential()->bucket, test::S3Peer::bucket());
    EXPECT_EQ(left().activeCredential()->endpoint, test::S3Peer::shared().endpoint());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->connectionLaunchers().s3Dialog(); }, 5000));

    QCoro::waitFor(left().navigate(QLatin1Char('/') + m_prefix));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !left().isLoading() && names().contains(QStringLiteral("shared file.txt")); }, 20000))
        << names().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names().contains(QStringLiteral("sub")));
    left().moveCursorTo(int(names().indexOf(QStringLiteral("shared file.txt"))));
    ASSERT_TRUE(m_window->commands().isAvailable(CommandId::copyShareLink));

    // The answer has to be queued before the command raises the alert. Button 0 is "OK", so the
    // test does not take the "Open in Browser" choice.
    m_prompter.expect(QStringLiteral("Presigned URL Created"), AlertAnswer::button(0));
    ASSERT_TRUE(m_window->commands().run(CommandId::copyShareLink));
    // The command returns before the link is ready, so the clipboard is read after the alert has
    // been asked.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_prompter.asked().isEmpty(); }, 10000));

    const QString link = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(
        m_prompter.asked()[0].informativeText.startsWith(QStringLiteral("Copied to clipboard. Expires ")));
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.endsWith(QStringLiteral(".\n\n") + link));
    EXPECT_EQ(m_prompter.asked()[0].buttonTitles(), (QStringList{"OK", "Open in Browser"}));
    // The request carries no credentials: a presigned link has its authorisation in the query.
    // Strict parsing also rejects a link in which the space of the object's name was left
    // unencoded.
    HttpRequest request;
    request.url = QUrl::fromEncoded(link.toUtf8(), QUrl::StrictMode);
    HttpBufferSink body;
    const int status = std::async(std::launch::async, [&] {
                           return HttpClient::shared().send(request, body).statusCode;
                       }).get();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.bytes(), "content of shared file.txt");
}

TEST_F(S3ServerConnectTest, AWrongSecretKeepsTheDialogOpenWithTheServersReason)
{
    S3ConnectionDialog* dialog = fillDialog(QStringLiteral("not the secret"));
    ASSERT_TRUE(dialog);
    // Holding the shared pointer keeps the old provider alive, so the later comparison cannot
    // match a new object at a reused address.
    const std::shared_ptr<TessalProvider> before = left().provider();

    QCoro::waitFor(dialog->connectToBucket());

    const QString status = dialog->form().statusLabel()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Connection failed: Failed to access bucket: ")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Forbidden (HTTP 403)"))) << status.toStdString();
    EXPECT_EQ(m_window->connectionLaunchers().s3Dialog(), dialog);
    EXPECT_EQ(dialog->bucketField()->text(), test::S3Peer::bucket());
    EXPECT_EQ(left().provider(), before);
    EXPECT_FALSE(m_window->commands().isAvailable(CommandId::copyShareLink));
}

}  // namespace
