// The connection session without a dialog: each kind's form, its private
// server and the keychain, as the connection dialogs drive them.

#include "Quillmast/model/connect/ConnectionSession.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/connect/FTPConnectionForm.h"
#include "Quillmast/model/connect/S3ConnectionForm.h"
#include "Quillmast/model/connect/SFTPConnectionForm.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/HeldIoPool.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/S3Peer.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <QThreadPool>

#include <future>

namespace connectionSessionTest {

namespace {

using ProviderRef = ConnectionSession::ProviderRef;
using Type = StoredCredential::CredentialType;

// Nothing listens on port 1 of this machine: a connection there fails at once.
constexpr int kRefusingPort = 1;

// Runs work on another thread and blocks until it ends, handing back its value or rethrowing its
// exception. The work must not wait for the calling thread's event loop, which stands still
// meanwhile.
template <typename F> auto offGuiThread(F work)
{
    // The async policy is stated because the default one may defer the work and run it inside
    // get(), on the calling thread.
    return std::async(std::launch::async, std::move(work)).get();
}

// Turns a task with a value into one without, storing the value in an optional that can start
// empty. The caller must keep that optional alive until the task ends.
template <typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>& result)
{
    result.emplace(co_await task);
}

// QCoro::waitFor for results that have no default value.
template <typename T> T result(QCoro::Task<T> task)
{
    // The optional lives in this frame, which is sound because waitFor returns only after keep has
    // filled it.
    std::optional<T> kept;
    QCoro::waitFor(keep(std::move(task), kept));
    return std::move(*kept);
}

// A provider a form's configuration made, and the host the form names.
struct Attempt
{
    ProviderRef provider;
    QString host;
};

// One kind of server as its dialog reaches it: the private server, the
// kind's form filled in for it, and the provider the dialog would make.
class PeerKind
{
public:
    // Keeps a reference, so the defaults must outlive the kind and the providers it makes.
    explicit PeerKind(UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    virtual ~PeerKind() = default;
    virtual Type type() const = 0;
    // Empty while the server runs, else why it did not start.
    virtual QString peerFailure() const = 0;
    // What the saved record keeps as its password.
    virtual QString secret() const = 0;
    // The form filled in for the server, or for the same host on port.
    virtual Attempt attempt(std::optional<int> port) = 0;
    // The server's connection saved through the form as its dialog saves
    // it; none when the form did not store it.
    virtual QCoro::Task<std::optional<StoredCredential>> save(ConnectionSession& session) = 0;

protected:
    // A template lets one helper serve the three peer classes through the two calls they share.
    // The failure text is read only when the peer is not running.
    template <typename Peer> static QString failureOf(const Peer& peer)
    {
        return peer.isRunning() ? QString() : peer.failure();
    }

    // The record a form's save kept, when it stored one.
    template <typename Outcome>
    static QCoro::Task<std::optional<StoredCredential>>
    saveThrough(ConnectionSession& session, std::function<Outcome(KeychainConnectionStore*)> saving)
    {
        // Runs the form's save through the session, so the store it gets and any notification are
        // the session's. Outcome is named explicitly because the forms return their own types; a
        // type used here needs a stored flag and a record.
        auto storing = session.save<Outcome>(std::move(saving));
        const Outcome outcome = co_await storing;
        // An outcome carries its record even when nothing was stored, so the flag decides.
        // Returning the record regardless would let a failed save look like a kept one.
        if (!outcome.stored)
            co_return std::nullopt;
        co_return std::optional<StoredCredential>(outcome.record);
    }

    // Where the providers keep what they learn of a server.
    UserDefaults& m_defaults;
};

// Logs in by password to the shared SSH server. Trying and saving both start from fields(), so the
// record saved describes the same server that was tried.
class SFTPKind : public PeerKind
{
public:
    using PeerKind::PeerKind;
    Type type() const override { return Type::sftp; }
    QString peerFailure() const override { return failureOf(peer()); }
    QString secret() const override { return test::SshdPeer::password(); }

    Attempt attempt(std::optional<int> port) override
    {
        const SFTPConnectionForm::Built built = SFTPConnectionForm::buildConfig(fields(port));
        SSHTools tools;
        // These options reach the SSH client through the tools and not through the form, so the
        // form is built from its own fields alone.
        tools.leadingOptions = peer().clientOptions();
        return {std::make_shared<SFTPProvider>(*built.config, QStringLiteral("~"), tools, &m_defaults),
                built.config->host};
    }

    QCoro::Task<std::optional<StoredCredential>> save(ConnectionSession& session) override
    {
        SFTPConnectionForm::SaveRequest request;
        // No port override here: the record must name the running server's port.
        request.fields = fields(std::nullopt);
        // The request is copied into the lambda because this function returns its task while the
        // save may still be waiting to run, by which time the local request is gone.
        return saveThrough<SFTPConnectionForm::SaveOutcome>(
            session,
            [request](KeychainConnectionStore* store) { return SFTPConnectionForm::save(request, store); });
    }

private:
    static test::SshdPeer& peer() { return test::SshdPeer::shared(); }

    SFTPFormFields fields(std::optional<int> port) const
    {
        SFTPFormFields fields;
        fields.host = peer().host();
        // An override replaces the port alone and leaves the host as it is: kRefusingPort gives
        // the text "1", while no override gives the server's own port.
        fields.port = QString::number(port.value_or(peer().port()));
        fields.username = QStringLiteral("qmpass");
        fields.password = secret();
        return fields;
    }
};

// Differs from the SFTP kind in its starting folder, which is the root instead of the home folder,
// and in asking for persistence explicitly when saving.
class FTPKind : public PeerKind
{
public:
    using PeerKind::PeerKind;
    Type type() const override { return Type::ftp; }
    QString peerFailure() const override { return failureOf(peer()); }
    QString secret() const override { return test::FtpPeer::password(); }

    Attempt attempt(std::optional<int> port) override
    {
        const FTPConnectionForm::Built built = FTPConnectionForm::buildConfig(fields(port));
        return {
            std::make_shared<FTPProvider>(*built.config, QStringLiteral("/"), FTPCurlTools{}, &m_defaults),
            built.config->host};
    }

    QCoro::Task<std::optional<StoredCredential>> save(ConnectionSession& session) override
    {
        FTPConnectionForm::SaveRequest request;
        request.fields = fields(std::nullopt);
        // The round trip below needs a record that was really stored, so the form is told to keep
        // it.
        request.persist = true;
        // As with SFTP, the request is captured by value so it outlives this call.
        return saveThrough<FTPConnectionForm::SaveOutcome>(
            session,
            [request](KeychainConnectionStore* store) { return FTPConnectionForm::save(request, store); });
    }

private:
    static test::FtpPeer& peer() { return test::FtpPeer::vsftpd(); }

    FTPFormFields fields(std::optional<int> port) const
    {
        FTPFormFields fields;
        fields.host = peer().host();
        fields.port = QString::number(port.value_or(peer().port()));
        fields.username = test::FtpPeer::user();
        fields.password = secret();
        return fields;
    }
};

// Has no separate port or host field to fill in: both live in the endpoint, and the host is worked
// out from the finished configuration.
class S3Kind : public PeerKind
{
public:
    using PeerKind::PeerKind;
    Type type() const override { return Type::s3; }
    QString peerFailure() const override { return failureOf(peer()); }
    QString secret() const override { return peer().secretAccessKey(); }

    Attempt attempt(std::optional<int> port) override
    {
        const S3ConnectionForm::Built built = S3ConnectionForm::buildConfig(fields(port));
        return {std::make_shared<S3Provider>(*built.config), S3ConnectionForm::host(*built.config)};
    }

    QCoro::Task<std::optional<StoredCredential>> save(ConnectionSession& session) override
    {
        // The S3 form saves a built configuration, not raw fields, so the fields are converted
        // first and the result is copied into the lambda.
        const S3ConnectionConfig config = *S3ConnectionForm::buildConfig(fields(std::nullopt)).config;
        return saveThrough<S3ConnectionForm::SaveOutcome>(session, [config](KeychainConnectionStore* store) {
            return S3ConnectionForm::save(config, store);
        });
    }

private:
    static test::S3Peer& peer() { return test::S3Peer::shared(); }

    S3FormFields fields(std::optional<int> port) const
    {
        S3FormFields fields;
        fields.accessKey = peer().accessKeyId();
        fields.secretKey = secret();
        fields.bucket = test::S3Peer::bucket();
        // An override is written into a loopback endpoint, so port 1 ends up as the endpoint's
        // port. Without one the peer's own endpoint is used.
        fields.endpoint = port ? QStringLiteral("http://127.0.0.1:%1").arg(*port) : peer().endpoint();
        return fields;
    }
};

struct KindCase
{
    const char* name;
    // A factory and not a finished object, because the defaults it needs belong to the fixture and
    // exist only once a test is being run.
    std::function<std::unique_ptr<PeerKind>(UserDefaults&)> make;
};

// The lambda captures nothing and makes a Kind, which converts to the base pointer that the case's
// function type returns.
template <typename Kind> KindCase kindCase(const char* name)
{
    return {name, [](UserDefaults& defaults) { return std::make_unique<Kind>(defaults); }};
}

class ConnectionSessionTest : public ::testing::Test
{
protected:
    // A destructor body runs before the members are destroyed, so pool work that still uses the
    // store or the context finishes while they exist.
    ~ConnectionSessionTest() override { ioPool()->waitForDone(); }

    // The pointers lead into this fixture, so a session built from them must not be used after the
    // fixture is gone.
    ConnectionSessionServices services()
    {
        ConnectionSessionServices services;
        services.connections = &m_store;
        services.context = &m_context;
        return services;
    }

    // Returns void because a fatal gtest assertion requires it. Clearing the service's items first
    // keeps records left by an earlier test out of the counts.
    void useKeychain()
    {
        test::SecretServicePeer& keychain = test::SecretServicePeer::shared();
        ASSERT_TRUE(keychain.isRunning()) << keychain.failure().toStdString();
        keychain.clearItems(KeychainConnectionStore::serviceName);
    }

    // Asks the store directly, so a check on what was kept does not depend on the session's own
    // listing.
    QList<StoredCredential> saved()
    {
        return offGuiThread([this] { return m_store.loadAllCredentials(); });
    }

    // The order of these members matters: the defaults need the folder, the context points at the
    // notification center, and the store needs the defaults and the clock. Destruction runs in
    // reverse, so the store goes before what it refers to.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    WindowContext m_context{.notifications = &m_center};
    ManualClock m_clock;
    KeychainConnectionStore m_store{Keychain::shared(), m_defaults, m_clock};
};

// The suite's instances carry the prefix of their server's CTest fixture.
class ConnectionSessionPeerTest : public ConnectionSessionTest, public ::testing::WithParamInterface<KindCase>
{
protected:
    void SetUp() override
    {
        // The kind comes first because it is what reports whether its server is up; the keychain
        // is prepared after that check.
        m_kind = GetParam().make(m_defaults);
        if (const QString failure = m_kind->peerFailure(); !failure.isEmpty())
            QM_PEER_DID_NOT_START(failure);
        useKeychain();
    }

    void TearDown() override
    {
        // Waits before clearing, since a save still running in the pool could otherwise put an
        // item back after the keychain was emptied.
        ioPool()->waitForDone();
        test::SecretServicePeer::shared().clearItems(KeychainConnectionStore::serviceName);
    }

    std::unique_ptr<PeerKind> m_kind;
};

// Walks one connection through its whole life in the order a user would: test, save, list, load
// with its password, connect, remove. The steps depend on each other, as the id returned by the
// save is used by the later ones.
TEST_P(ConnectionSessionPeerTest, TestsSavesLoadsAndRemovesAConnection)
{
    ConnectionSession session(m_kind->type(), services());
    test::NotificationCounter changes(m_center, ConnectionSession::connectionsDidChange, nullptr);

    const Attempt tried = m_kind->attempt(std::nullopt);
    const auto tested = QCoro::waitFor(session.testConnection(tried.provider, tried.host));
    // An empty result means success. The streamed message is evaluated only when the expectation
    // fails, so the optional is not dereferenced on the passing path.
    EXPECT_FALSE(tested) << tested->message.toStdString();
    // A test connection must not leave the provider connected.
    EXPECT_FALSE(tried.provider->isConnected());

    const std::optional<StoredCredential> stored = QCoro::waitFor(m_kind->save(session));
    ASSERT_TRUE(stored);
    EXPECT_EQ(changes.count(), 1);

    const ConnectionSession::Saved listed = QCoro::waitFor(session.loadSaved());
    ASSERT_EQ(listed.credentials.size(), 1);
    EXPECT_EQ(listed.credentials[0].id, stored->id);
    EXPECT_EQ(listed.credentials[0].type, m_kind->type());
    // Listing leaves the password out; it comes back only when a single connection is loaded by
    // its id, as checked below.
    EXPECT_FALSE(listed.credentials[0].password);
    const std::optional<StoredCredential> loaded = QCoro::waitFor(session.loadConnection(stored->id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->host, stored->host);
    EXPECT_EQ(loaded->password, m_kind->secret());

    // Uses a fresh provider, so the connection does not profit from anything the tested one still
    // holds.
    const Attempt connecting = m_kind->attempt(std::nullopt);
    const auto failure
        = QCoro::waitFor(ConnectionSession::connectProvider(connecting.provider, connecting.host));
    EXPECT_FALSE(failure) << failure->message.toStdString();
    EXPECT_TRUE(connecting.provider->isConnected());
    // Disconnecting runs off the GUI thread. Capturing by reference is fine because the helper
    // waits for the work to end.
    offGuiThread([&] { connecting.provider->disconnect(); });

    // Like a connect, removal reports failure through its result, so an empty one is success. The
    // store, the listing and a load by id must then agree that the record is gone.
    EXPECT_FALSE(QCoro::waitFor(session.remove(stored->id)));
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(QCoro::waitFor(session.loadSaved()).credentials.isEmpty());
    EXPECT_FALSE(QCoro::waitFor(session.loadConnection(stored->id)));
    // Still the one change from the save: neither loading nor removing posted another.
    EXPECT_EQ(changes.count(), 1);
}

TEST_P(ConnectionSessionPeerTest, AFailedConnectSaysWhichHostItWasFor)
{
    ConnectionSession session(m_kind->type(), services());
    const Attempt refused = m_kind->attempt(kRefusingPort);

    const auto failure = QCoro::waitFor(ConnectionSession::connectProvider(refused.provider, refused.host));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->host, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(failure->message.isEmpty());
    EXPECT_TRUE(failure->alertText().startsWith(QStringLiteral("Connection failed: ")));
    // The provider's own message may already start with these words, and the alert must not repeat
    // them.
    EXPECT_FALSE(failure->alertText().contains(QStringLiteral("Connection failed: Connection failed:")));
    EXPECT_FALSE(refused.provider->isConnected());

    // A second provider is made, so the failed connect above cannot influence this result. The
    // host can be reused because the port does not change it.
    const auto tested
        = QCoro::waitFor(session.testConnection(m_kind->attempt(kRefusingPort).provider, refused.host));
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->host, QStringLiteral("127.0.0.1"));
    // Neither failed path goes through a save, so the keychain must stay empty.
    EXPECT_TRUE(saved().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SFTPServer, ConnectionSessionPeerTest, ::testing::Values(kindCase<SFTPKind>("SFTP")),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(FTPServer, ConnectionSessionPeerTest, ::testing::Values(kindCase<FTPKind>("FTP")),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(S3Server, ConnectionSessionPeerTest, ::testing::Values(kindCase<S3Kind>("S3")),
                         [](const auto& info) { return std::string(info.param.name); });

// --- without a server ---

TEST_F(ConnectionSessionTest, WithoutAKeychainNothingIsOfferedOrKeptButTheSSHHostsAre)
{
    m_dir.file(QStringLiteral("ssh_config"), "Host web\n  HostName web.example\n");
    // The store pointer is left unset, which stands for having no keychain; the context is still
    // given so that a notification could be counted.
    ConnectionSessionServices bare;
    bare.context = &m_context;
    bare.sshConfigPath = m_dir(QStringLiteral("ssh_config"));
    ConnectionSession session(Type::sftp, bare);
    test::NotificationCounter changes(m_center, ConnectionSession::connectionsDidChange, nullptr);

    // The SSH hosts come from the configuration file, not the store, so the one entry is still
    // listed beside an empty set of credentials.
    const ConnectionSession::Saved listed = QCoro::waitFor(session.loadSaved());
    EXPECT_TRUE(listed.credentials.isEmpty());
    ASSERT_EQ(listed.configHosts.size(), 1u);
    EXPECT_EQ(listed.configHosts[0].alias, QStringLiteral("web"));
    EXPECT_FALSE(QCoro::waitFor(session.loadConnection(QUuid::createUuid())));

    SFTPConnectionForm::SaveRequest request;
    request.fields.host = QStringLiteral("web");
    request.fields.username = QStringLiteral("ann");
    // Uses the local result helper because this outcome has no default value for QCoro::waitFor to
    // start from.
    const SFTPConnectionForm::SaveOutcome outcome = result(session.save<SFTPConnectionForm::SaveOutcome>(
        [request](KeychainConnectionStore* store) { return SFTPConnectionForm::save(request, store); }));
    // Without a store the form still returns the record it built, marked as not stored, and no
    // change is announced.
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(outcome.record.host, QStringLiteral("web"));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ConnectionSessionTest, ASessionGoneBeforeItsSaveEndsAnnouncesNothing)
{
    // Held by pointer so it can be destroyed in the middle of the test.
    auto session = std::make_unique<ConnectionSession>(Type::ftp, services());
    test::NotificationCounter changes(m_center, ConnectionSession::connectionsDidChange, nullptr);
    const StoredCredential record(Type::ftp, QStringLiteral("ann@box"), QStringLiteral("box"), 21,
                                  QStringLiteral("ann"));
    // Must exist before the save starts: it holds pool work back until released, so the session is
    // certain to be gone before the saving function runs.
    test::HeldIoPool pool;
    auto saving = session->save<ConnectionRecordSaving::Outcome>([record](KeychainConnectionStore*) {
        return ConnectionRecordSaving::Outcome{record, true, {}};
    });

    // Order is the point here: destroy the session, then let the save run, then wait for it. The
    // task must still finish and deliver its outcome without touching the dead session.
    session.reset();
    pool.release();
    const ConnectionRecordSaving::Outcome outcome = result(std::move(saving));

    EXPECT_TRUE(outcome.stored);
    // The record counts as stored, which with a living session posts one change, as the peer test
    // shows; here nobody is left to post it.
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace

// The prefix is added only when the message lacks it. "Connection failed: refused" passes
// unchanged, "Authentication failed" gains the prefix, and an empty message gives the prefix
// alone.
TEST(ConnectionSessionFailureTest, TheAlertSaysConnectionFailedOnce)
{
    const struct
    {
        QString message;
        QString alert;
    } cases[] = {
        {QStringLiteral("Connection failed: refused"), QStringLiteral("Connection failed: refused")},
        {QStringLiteral("Authentication failed"), QStringLiteral("Connection failed: Authentication failed")},
        {QString(), QStringLiteral("Connection failed: ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ((ConnectionSession::Failure{QStringLiteral("h"), c.message}.alertText()), c.alert)
            << c.message.toStdString();
}

}  // namespace connectionSessionTest
