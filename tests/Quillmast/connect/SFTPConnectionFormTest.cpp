/*
 * Exercises the SFTP connection form in two stages: turning typed fields into a config, and saving
 * a connection through a KeychainConnectionStore. The validation and trimming tests call
 * buildConfig directly and need no store. The save tests share a fixture that requires a running
 * secret service peer, empties its items before each test, and sends each store call through a
 * separate thread. They check both the returned outcome and what the store gives back afterwards,
 * since the two can differ when saving is declined or fails.
 */
#include "Quillmast/model/connect/SFTPConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace SFTPConnectionForm;

// Runs the work on a new thread and blocks until it finishes, so lambdas may capture locals by
// reference. An exception thrown in the work is rethrown here by get().
template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

SFTPFormFields filled(const QString& host, const QString& user)
{
    SFTPFormFields fields;
    fields.host = host;
    fields.username = user;
    return fields;
}

struct MissingCase
{
    const char* name;
    const char* host;
    const char* user;
    const char* error;
};

class SFTPFormValidationTest : public ::testing::TestWithParam<MissingCase>
{
};

// When several fields are missing only one message appears, and the host comes first: the row with
// neither host nor user expects the host message.
TEST_P(SFTPFormValidationTest, SaysWhatIsMissing)
{
    const Built built
        = buildConfig(filled(QString::fromUtf8(GetParam().host), QString::fromUtf8(GetParam().user)));
    EXPECT_FALSE(built.config);
    EXPECT_EQ(built.error, QString::fromUtf8(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Fields, SFTPFormValidationTest,
                         ::testing::Values(MissingCase{"NoHost", "", "ann", "Please enter a host"},
                                           MissingCase{"BlankHost", " \t ", "ann", "Please enter a host"},
                                           MissingCase{"NoHostNoUser", "", "", "Please enter a host"},
                                           MissingCase{"NoUser", "box", "  ", "Please enter a username"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SFTPFormTest, TrimsServerFieldsButKeepsThePasswordAsTyped)
{
    SFTPFormFields fields = filled(QStringLiteral("  box.example \t"), QStringLiteral(" ann "));
    fields.password = QStringLiteral(" secret ");
    // Characters that are not digits don't spoil the port: "x22" is read as 22.
    fields.port = QStringLiteral("x22");
    fields.privateKey = QStringLiteral(" ~/.ssh/id ");
    const Built built = buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->host, QStringLiteral("box.example"));
    EXPECT_EQ(built.config->username, QStringLiteral("ann"));
    EXPECT_EQ(built.config->password, QStringLiteral(" secret "));
    EXPECT_EQ(built.config->port, 22);
    EXPECT_EQ(built.config->privateKeyPath, QStringLiteral("~/.ssh/id"));
    EXPECT_FALSE(built.config->nickname);
}

// The jump port depends on the jump host, while the jump user does not. The same "2200" is dropped
// at first and becomes 2200 once "bastion" is filled in.
TEST(SFTPFormTest, AJumpUserWithoutJumpHostIsPassedOnWithoutAJumpPort)
{
    SFTPFormFields fields = filled(QStringLiteral("box"), QStringLiteral("ann"));
    fields.jumpUsername = QStringLiteral("hopper");
    fields.jumpPort = QStringLiteral("2200");
    Built built = buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->jumpUsername, QStringLiteral("hopper"));
    EXPECT_FALSE(built.config->jumpHost);
    EXPECT_FALSE(built.config->jumpPort);

    fields.jumpHost = QStringLiteral("bastion");
    built = buildConfig(fields);
    EXPECT_EQ(built.config->jumpPort, 2200);
}

class SFTPFormSaveTest : public ::testing::Test
{
protected:
    // The peer is shared between tests, so leftovers must be cleared or the exact counts checked
    // through all() would depend on test order. A failed assertion here makes GoogleTest skip the
    // test body.
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
    }

    // This member hides the form's function of the same name, hence the qualified call inside.
    SaveOutcome save(const SaveRequest& request)
    {
        return offGuiThread([&] { return SFTPConnectionForm::save(request, &m_store); });
    }

    QList<StoredCredential> all()
    {
        return offGuiThread([this] { return m_store.loadAllCredentials(); });
    }

    std::optional<StoredCredential> load(const QUuid& id)
    {
        return offGuiThread([&] { return m_store.loadCredential(id); });
    }

    // Leaves persist and selectedId at their defaults, which the tests rely on to mean a new
    // connection that is to be stored. The blanks around the path are there to show that it gets
    // trimmed.
    SaveRequest newConnection(const QString& password)
    {
        SaveRequest request;
        request.fields = filled(QStringLiteral("box.example"), QStringLiteral("ann"));
        request.fields.port = QStringLiteral("2222");
        request.fields.password = password;
        request.fields.initialPath = QStringLiteral(" /srv/www ");
        request.extras.group = QStringLiteral("Work");
        return request;
    }

    // Declaration order matters: members are built from top to bottom, so m_home exists before
    // configDir() is evaluated, and m_store comes last because it is handed the defaults and the
    // clock. Destruction runs in reverse, so the store goes first.
    test::ScopedHome m_home;
    UserDefaults m_defaults{AppPaths::configDir() + QStringLiteral("/defaults.json")};
    ManualClock m_clock;
    KeychainConnectionStore m_store{Keychain::shared(), m_defaults, m_clock};
};

TEST_F(SFTPFormSaveTest, ANewConnectionIsStoredWithItsPasswordAndExtras)
{
    const SaveOutcome outcome = save(newConnection(QStringLiteral("pw")));
    EXPECT_TRUE(outcome.stored);
    EXPECT_TRUE(outcome.failure.isEmpty());
    EXPECT_EQ(outcome.record.name, QStringLiteral("ann@box.example"));
    EXPECT_EQ(outcome.record.port, 2222);
    EXPECT_EQ(outcome.record.initialPath, QStringLiteral("/srv/www"));
    EXPECT_EQ(outcome.record.group, QStringLiteral("Work"));

    const QList<StoredCredential> saved = all();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().id, outcome.record.id);
    EXPECT_EQ(saved.first().group, QStringLiteral("Work"));
    // The password is checked by loading the single record by id, not through the list read above.
    EXPECT_EQ(load(outcome.record.id)->password, QStringLiteral("pw"));
}

// Without persisting, the outcome still carries a full record including the password, so a caller
// can connect with it although the store remains empty.
TEST_F(SFTPFormSaveTest, UntickedSaveStoresNothingAndStillGivesARecord)
{
    SaveRequest request = newConnection(QStringLiteral("pw"));
    request.persist = false;
    const SaveOutcome outcome = save(request);
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(outcome.record.host, QStringLiteral("box.example"));
    EXPECT_EQ(outcome.record.password, QStringLiteral("pw"));
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(SFTPFormSaveTest, UpdatingASelectedConnectionKeepsItsPasswordUnlessOneIsTyped)
{
    const StoredCredential first = save(newConnection(QStringLiteral("old"))).record;
    // An empty password on an update means "keep the stored one", not "clear it".
    SaveRequest update = newConnection(QString());
    update.selectedId = first.id;
    update.savedCredentials = all();
    update.fields.host = QStringLiteral("elsewhere.example");
    update.fields.nickname = QStringLiteral(" Web ");

    const SaveOutcome kept = save(update);
    EXPECT_TRUE(kept.stored);
    EXPECT_EQ(kept.record.id, first.id);
    // The stored server stays: saved connections reopen from the stored record.
    EXPECT_EQ(kept.record.host, QStringLiteral("box.example"));
    EXPECT_EQ(kept.record.nickname, QStringLiteral("Web"));
    // Still one record under the same id: the update replaces the entry and does not add a second.
    EXPECT_EQ(all().size(), 1);
    EXPECT_EQ(load(first.id)->password, QStringLiteral("old"));

    // The request is reused with its earlier savedCredentials list, so only the typed password
    // differs from the previous save.
    update.fields.password = QStringLiteral("new");
    save(update);
    EXPECT_EQ(load(first.id)->password, QStringLiteral("new"));
}

TEST_F(SFTPFormSaveTest, ASelectedConnectionThatIsGoneIsReportedAndNotStored)
{
    const StoredCredential first = save(newConnection(QStringLiteral("pw"))).record;
    SaveRequest update = newConnection(QString());
    update.selectedId = first.id;
    update.savedCredentials = all();
    // Deleting after the list was taken leaves the request naming a connection that
    // savedCredentials still holds but the store no longer does.
    offGuiThread([&] { m_store.deleteCredential(first.id); });

    const SaveOutcome outcome = save(update);
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(outcome.failure, QStringLiteral("Item not found in Keychain"));
    // The failed outcome still returns the selected record, while the empty store shows that the
    // update did not recreate it.
    EXPECT_EQ(outcome.record.id, first.id);
    EXPECT_TRUE(all().isEmpty());
}

}  // namespace
