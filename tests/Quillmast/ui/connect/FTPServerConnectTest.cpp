// Connecting a pane to the private vsftpd through Go > Connect to FTP
// Server..., as the user reaches it.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/connect/FTPConnectionDialog.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/SecretServicePeer.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

#include <future>

namespace {

using test::FtpPeer;

const std::type_info& typeOf(const ProviderRef& provider)
{
    const TessalProvider& shown = *provider;
    return typeid(shown);
}

class FTPServerConnectTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer().isRunning()) << peer().failure().toStdString();
        test::SecretServicePeer& keychain = test::SecretServicePeer::shared();
        ASSERT_TRUE(keychain.isRunning()) << keychain.failure().toStdString();
        keychain.clearItems(KeychainConnectionStore::serviceName);
        m_name = QStringLiteral("dialog-")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_local = peer().makeFolder(m_name);
        peer().putFile(m_local + QStringLiteral("/marker one.txt"), "marker");
        peer().makeFolder(m_name + QStringLiteral("/sub"));

        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        // The test CA stands in for the system's certificate store.
        services.connectionDialogs.makeFTPProvider = [this](const FTPConnectionConfig& config) {
            return std::make_shared<FTPProvider>(
                config, QStringLiteral("/"), FTPCurlTools{QStringLiteral("/usr/bin/curl"), peer().caFile()},
                &m_defaults);
        };
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    void TearDown() override
    {
        m_window.reset();
        ioPool()->waitForDone();
        test::SecretServicePeer::shared().clearItems(KeychainConnectionStore::serviceName);
        if (!m_local.isEmpty())
            QDir(m_local).removeRecursively();
    }

    static FtpPeer& peer() { return FtpPeer::vsftpd(); }
    PaneManager& left() { return m_window->dualPaneController().leftPaneManager(); }

    // Opens the dialog from the Go menu's command and fills in the peer's login.
    FTPConnectionDialog* openFilledDialog()
    {
        if (!m_window->commands().run(CommandId::connectFTP))
            return nullptr;
        FTPConnectionDialog* dialog = m_window->connectionLaunchers().ftpDialog();
        if (!dialog)
            return nullptr;
        dialog->hostField()->setText(peer().host());
        dialog->portField()->setText(QString::number(peer().port()));
        dialog->usernameField()->setText(FtpPeer::user());
        dialog->passwordField()->setText(FtpPeer::password());
        dialog->initialPathField()->setText(QLatin1Char('/') + m_name);
        return dialog;
    }

    bool showsServerFolder(const QString& path)
    {
        return QTest::qWaitFor(
            [&] {
                return typeOf(left().provider()) == typeid(FTPProvider) && left().currentPath() == path
                    && !left().isLoading();
            },
            20000);
    }

    QStringList names() { return test::names(left().filteredItems()); }

    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<MainWindow> m_window;
    QString m_name;
    QString m_local;
};

TEST_F(FTPServerConnectTest, ConnectingFromTheDialogListsTheServerAndSavesTheConnection)
{
    FTPConnectionDialog* dialog = openFilledDialog();
    ASSERT_TRUE(dialog);
    dialog->saveCredentialsCheckbox()->setChecked(true);

    QCoro::waitFor(dialog->connectAction());

    ASSERT_TRUE(showsServerFolder(QLatin1Char('/') + m_name)) << left().errorMessage().toStdString();
    EXPECT_TRUE(names().contains(QStringLiteral("marker one.txt"))) << names().join(',').toStdString();
    EXPECT_TRUE(names().contains(QStringLiteral("sub")));
    const QList<StoredCredential> stored
        = std::async(std::launch::async, [this] { return m_connections.loadAllCredentials(); }).get();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, FtpPeer::user() + QStringLiteral("@") + peer().host());
    ASSERT_TRUE(left().activeCredential());
    EXPECT_EQ(left().activeCredential()->id, stored[0].id);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->connectionLaunchers().ftpDialog(); }, 5000));
}

TEST_F(FTPServerConnectTest, FTPSWithTheServersCAListsTheServerUnsaved)
{
    FTPConnectionDialog* dialog = openFilledDialog();
    ASSERT_TRUE(dialog);
    dialog->useTLSCheckbox()->setChecked(true);

    QCoro::waitFor(dialog->connectAction());

    ASSERT_TRUE(showsServerFolder(QLatin1Char('/') + m_name)) << left().errorMessage().toStdString();
    EXPECT_TRUE(names().contains(QStringLiteral("marker one.txt")));
    const auto& shown = static_cast<const FTPProvider&>(*left().provider());
    EXPECT_TRUE(shown.connectionConfig().useTLS);
    // Unsaved, the record only carried the start folder.
    ASSERT_TRUE(left().activeCredential());
    EXPECT_FALSE(left().activeCredential()->password);
}

TEST_F(FTPServerConnectTest, AWrongPasswordIsAnAlertAndThePaneStaysLocal)
{
    FTPConnectionDialog* dialog = openFilledDialog();
    ASSERT_TRUE(dialog);
    dialog->passwordField()->setText(QStringLiteral("wrong password"));
    const ProviderRef before = left().provider();
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));

    QCoro::waitFor(dialog->connectAction());

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(left().provider(), before);
    EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
