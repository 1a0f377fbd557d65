// The WebDAV, AFP and Rackspace connection forms: what they accept, the
// provider records they build, and what a saved connection keeps.

#include "Quillmast/model/connect/AFPConnectionForm.h"
#include "Quillmast/model/connect/RackspaceConnectionForm.h"
#include "Quillmast/model/connect/WebDAVConnectionForm.h"
#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/connections/SavedWebDAVAddress.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/mount/AFPProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/rackspace/RackspaceProvider.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <future>

namespace shareConnectionFormsTest {

namespace {

// Runs the work on a thread of its own and waits for the result. The launch policy rules out
// deferred running, which would put the work back on the calling thread inside get(). Because the
// caller waits, lambdas may capture its locals by reference, and an exception thrown by the work
// comes out of get() here.
template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// --- validation, in the order the forms check ---

struct ValidationCase
{
    const char* name;
    // A callable, because the three forms take different field types and this hides them behind
    // one signature. It also means the form is run in the test body, not while the cases are being
    // registered.
    std::function<QString()> error;
    // An empty text means that the form accepts the fields.
    const char* expected;
};

// User and password are always filled in, so the URL alone decides the outcome. The final false
// leaves digest authentication off.
WebDAVFormFields webDAV(const QString& url)
{
    return {url, QStringLiteral("ann"), QStringLiteral("pw"), false};
}

// The password is always empty, which the form must not report as missing: the cases expect only
// the server, volume or user to be named.
AFPFormFields afp(const QString& server, const QString& volume, const QString& user)
{
    return {server, volume, user, QString()};
}

// The 0 is the region's place in RackspaceConnectionForm::regions(), not a code.
RackspaceFormFields rackspace(const QString& user, const QString& key, const QString& container)
{
    return {user, key, 0, container};
}

class FormValidationTest : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(FormValidationTest, TheFirstMissingValueIsNamed)
{
    EXPECT_EQ(GetParam().error(), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormValidationTest,
    ::testing::Values(
        ValidationCase{"WebDAVBlankURL",
                       [] { return WebDAVConnectionForm::buildConfig(webDAV(QStringLiteral(" \t "))).error; },
                       "Please enter a WebDAV URL"},
        ValidationCase{
            "WebDAVFtpURL",
            [] { return WebDAVConnectionForm::buildConfig(webDAV(QStringLiteral("ftp://h/"))).error; },
            "Please enter a valid HTTP or HTTPS URL"},
        ValidationCase{
            "WebDAVNoURL",
            [] { return WebDAVConnectionForm::buildConfig(webDAV(QStringLiteral("dav.example"))).error; },
            "Please enter a valid HTTP or HTTPS URL"},
        ValidationCase{
            "WebDAVHttps",
            [] { return WebDAVConnectionForm::buildConfig(webDAV(QStringLiteral("HTTPS://h/"))).error; }, ""},
        ValidationCase{"AFPAllBlank", [] { return AFPConnectionForm::buildConfig(afp({}, {}, {})).error; },
                       "Please enter a server address"},
        ValidationCase{"AFPNoVolume",
                       [] { return AFPConnectionForm::buildConfig(afp(QStringLiteral("h"), {}, {})).error; },
                       "Please enter a volume name"},
        ValidationCase{"AFPNoUser",
                       [] {
                           return AFPConnectionForm::buildConfig(
                                      afp(QStringLiteral("h"), QStringLiteral("v"), {}))
                               .error;
                       },
                       "Please enter a username"},
        ValidationCase{"RackspaceAllBlank",
                       [] { return RackspaceConnectionForm::buildConfig(rackspace({}, {}, {})).error; },
                       "Please enter your Rackspace username"},
        ValidationCase{
            "RackspaceNoKey",
            [] { return RackspaceConnectionForm::buildConfig(rackspace(QStringLiteral("u"), {}, {})).error; },
            "Please enter your API key"},
        ValidationCase{"RackspaceNoContainer",
                       [] {
                           // The key is a single blank and still gets past the key check, since
                           // keys are not trimmed. The container of a blank and a tab is trimmed
                           // to nothing, so it is the value named.
                           return RackspaceConnectionForm::buildConfig(rackspace(QStringLiteral("u"),
                                                                                 QStringLiteral(" "),
                                                                                 QStringLiteral(" \t")))
                               .error;
                       },
                       "Please enter a container name"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what is built ---

TEST(WebDAVConnectionFormTest, TheURLAndUserAreTrimmedOfBlanksAndAnEmptyPasswordIsNone)
{
    const auto built = WebDAVConnectionForm::buildConfig(
        {QStringLiteral(" https://dav.example/files/\t"), QStringLiteral(" ann "), QString(), true});
    ASSERT_TRUE(built.config) << built.error.toStdString();
    // Only the surrounding blank and tab go; the final slash belongs to the address and stays.
    EXPECT_EQ(built.config->url, QStringLiteral("https://dav.example/files/"));
    EXPECT_EQ(built.config->username, QStringLiteral("ann"));
    // An empty password field becomes an absent password, not a present but empty one.
    EXPECT_FALSE(built.config->password);
    EXPECT_TRUE(built.config->useDigestAuth);
}

struct WebDAVRecordCase
{
    const char* name;
    const char* url;
    const char* host;
    // When the URL names no port, the record gets the scheme's own: 443 for https and 80 for http.
    qint64 port;
    // What a record saved without its address reloads as.
    const char* derived;
};

class WebDAVRecordTest : public ::testing::TestWithParam<WebDAVRecordCase>
{
};

TEST_P(WebDAVRecordTest, TheRecordKeepsTheAddressAsTyped)
{
    // Digest authentication is left at its default, which the record is expected to write as
    // "basic".
    WebDAVConnectionConfig config;
    config.url = QString::fromUtf8(GetParam().url);
    config.username = QStringLiteral("ann");
    const StoredCredential record = WebDAVConnectionForm::record(config);
    EXPECT_EQ(record.type, StoredCredential::CredentialType::webdav);
    EXPECT_EQ(record.host, QString::fromUtf8(GetParam().host));
    EXPECT_EQ(record.port, GetParam().port);
    EXPECT_EQ(record.name, QStringLiteral("ann@") + record.host);
    // For WebDAV this field carries the authentication method, "basic" or "digest", and no path to
    // a key.
    EXPECT_EQ(record.privateKeyPath, QStringLiteral("basic"));
    // The address comes back exactly as typed, path and final slash included, because the record
    // holds it in its endpoint.
    EXPECT_EQ(SavedConnectionProviders::webDAVAddress(record), config.url);

    StoredCredential older = record;
    older.endpoint.reset();
    EXPECT_EQ(SavedConnectionProviders::webDAVAddress(older), QString::fromUtf8(GetParam().derived));
}

INSTANTIATE_TEST_SUITE_P(Addresses, WebDAVRecordTest,
                         ::testing::Values(WebDAVRecordCase{"HttpsWithPath", "https://dav.example/remote/",
                                                            "dav.example", 443, "https://dav.example"},
                                           WebDAVRecordCase{"HttpsOn8443", "https://dav.example:8443/dav/",
                                                            "dav.example", 8443, "http://dav.example:8443"},
                                           WebDAVRecordCase{"HttpOn8080", "http://dav.example:8080",
                                                            "dav.example", 8080, "http://dav.example:8080"},
                                           WebDAVRecordCase{"HttpWithoutPort", "http://dav.example/",
                                                            "dav.example", 80, "http://dav.example"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AFPConnectionFormTest, TheServerIsTheHostAsTypedAndThePasswordIsUntrimmed)
{
    const auto built
        = AFPConnectionForm::buildConfig({QStringLiteral(" afp://mac.local "), QStringLiteral("\tShared "),
                                          QStringLiteral(" ann"), QStringLiteral(" pw ")});
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->host, QStringLiteral("afp://mac.local"));
    EXPECT_EQ(built.config->volume, QStringLiteral("Shared"));
    EXPECT_EQ(built.config->username, QStringLiteral("ann"));
    EXPECT_EQ(built.config->password, QStringLiteral(" pw "));
    EXPECT_EQ(AFPConnectionForm::recordName(*built.config), QStringLiteral("ann@afp://mac.local/Shared"));
    EXPECT_FALSE(
        AFPConnectionForm::buildConfig({QStringLiteral("h"), QStringLiteral("v"), QStringLiteral("u"), {}})
            .config->password);
}

TEST(RackspaceConnectionFormTest, TheKeyIsTakenAsTypedAndTheRegionByItsPlace)
{
    // The third value is the region's place in the list: 1 selects "ORD".
    const auto built = RackspaceConnectionForm::buildConfig(
        {QStringLiteral(" admin "), QStringLiteral("  "), 1, QStringLiteral(" backups\t")});
    ASSERT_TRUE(built.config) << built.error.toStdString();
    EXPECT_EQ(built.config->username, QStringLiteral("admin"));
    // Two blanks are kept as a key of two characters, while the blanks around the username and the
    // container go.
    EXPECT_EQ(built.config->apiKey, QStringLiteral("  "));
    EXPECT_EQ(built.config->region, QStringLiteral("ORD"));
    EXPECT_EQ(built.config->container, QStringLiteral("backups"));
    EXPECT_FALSE(built.config->authToken);
    EXPECT_EQ(RackspaceConnectionForm::recordName(*built.config), QStringLiteral("admin@ORD/backups"));
}

// The lookup ignores case, so "lon" finds LON. A record with no region, or with one not in the
// list, falls back to place 0, which is Dallas; the result can therefore index regions() without a
// further check.
TEST(RackspaceConnectionFormTest, AStoredRegionSelectsItsPlaceWhateverItsCase)
{
    using RackspaceConnectionForm::regionIndex;
    EXPECT_EQ(RackspaceConnectionForm::regions()[regionIndex(QStringLiteral("lon"))].title,
              QStringLiteral("LON (London)"));
    EXPECT_EQ(regionIndex(std::nullopt), 0);
    EXPECT_EQ(regionIndex(QStringLiteral("mars")), 0);
    EXPECT_EQ(RackspaceConnectionForm::regions()[0].title, QStringLiteral("DFW (Dallas)"));
    EXPECT_EQ(RackspaceConnectionForm::regions().size(), 6);
}

// --- saving ---

class RefusingKeychain : public Keychain
{
public:
    // Makes every write fail with a fixed reason, whichever service, account or secret it is
    // given. Nothing else is overridden, so other calls keep the behaviour of Keychain itself.
    void setPassword(const QString& service, const QString& account, const QString&,
                     const QByteArray&) override
    {
        throw KeychainException(service, account, QStringLiteral("The keyring is locked"));
    }
};

// Saves through a real KeychainConnectionStore over the shared keychain, with the settings file,
// clock and store made afresh for each test. The helpers take every store or keychain call to
// another thread and wait for it, so the test bodies read as plain sequential code.
class ShareFormSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The peer is shared between tests, so items saved by an earlier one would still be there.
        // Tests that expect an empty list need them cleared first.
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        // A fatal failure in SetUp keeps the test body from running, so a peer that did not start
        // is reported once, with its own reason.
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
    }

    // The saving callable is handed the fixture's store, so each test supplies only the form's own
    // save call.
    template <typename Save> ConnectionRecordSaving::Kept save(Save saving)
    {
        return offGuiThread([&] { return saving(&m_store); });
    }

    QList<StoredCredential> all()
    {
        return offGuiThread([this] { return m_store.loadAllCredentials(); });
    }

    std::optional<StoredCredential> load(const QUuid& id)
    {
        return offGuiThread([&] { return m_store.loadCredential(id); });
    }

    // The stored list as the keychain holds it.
    QByteArray storedList()
    {
        // Goes past the store to the raw bytes of its metadata entry, so a test can look for a
        // secret that should not be in them. A missing entry reads as empty bytes.
        return offGuiThread([] {
            return Keychain::shared()
                .password(KeychainConnectionStore::serviceName, KeychainConnectionStore::metadataKey)
                .value_or(QByteArray());
        });
    }

    // Values that differ from what an empty ConnectionExtras holds, so that a save which dropped
    // them would show.
    static ConnectionExtras extras()
    {
        ConnectionExtras extras;
        extras.group = QStringLiteral("Work");
        extras.colorLabel = ConnectionColorLabel::blue;
        return extras;
    }

    // Members are constructed in the order they are declared. The home comes first because
    // m_defaults asks AppPaths for the configuration folder, and the store comes last because it
    // is built from the defaults and the clock. Destruction runs the other way, so the store goes
    // before what it uses.
    test::ScopedHome m_home;
    UserDefaults m_defaults{AppPaths::configDir() + QStringLiteral("/defaults.json")};
    ManualClock m_clock;
    KeychainConnectionStore m_store{Keychain::shared(), m_defaults, m_clock};
};

TEST_F(ShareFormSaveTest, AWebDAVConnectionIsSavedWithItsAddressAndItsPasswordApart)
{
    const auto built
        = WebDAVConnectionForm::buildConfig({QStringLiteral("https://dav.example:8443/dav/"),
                                             QStringLiteral("ann"), QStringLiteral("S3cret dav"), true});
    // The save returns the record it kept, whether it was stored, and the text of a failure; the
    // assertion after it prints that text if no record came back.
    const auto kept = save([&](KeychainConnectionStore* store) {
        return WebDAVConnectionForm::save(*built.config, extras(), store);
    });
    ASSERT_TRUE(kept.record) << kept.failure.toStdString();
    EXPECT_TRUE(kept.stored);
    EXPECT_EQ(kept.record->password, QStringLiteral("S3cret dav"));
    EXPECT_EQ(kept.record->group, QStringLiteral("Work"));
    // Reads the connection back by its id, so the checks that follow look at what the store holds
    // and not at the record the save returned.
    const std::optional<StoredCredential> again = load(kept.record->id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, QStringLiteral("ann@dav.example"));
    EXPECT_EQ(again->port, 8443);
    EXPECT_EQ(again->endpoint, QStringLiteral("https://dav.example:8443/dav/"));
    EXPECT_EQ(again->privateKeyPath, QStringLiteral("digest"));
    EXPECT_EQ(again->password, QStringLiteral("S3cret dav"));
    EXPECT_EQ(again->colorLabel, QStringLiteral("blue"));
    // The list of connections must not contain the password, though loading the record brings it
    // back: the two are kept in separate entries.
    EXPECT_FALSE(storedList().contains("S3cret dav"));

    // Closes the circle: a provider made from the loaded record must have a configuration equal to
    // the one the form built, so address, user, password and authentication method all have to
    // survive.
    const auto provider = SavedConnectionProviders::makeProvider(*again);
    const auto* webDAV = dynamic_cast<WebDAVProvider*>(provider.get());
    ASSERT_TRUE(webDAV);
    EXPECT_EQ(webDAV->connectionConfig(), *built.config);
}

// The form accepts the blank user, since it insists only on a valid URL, and saving is the step
// that declines. Stored is false and the list stays empty, so nothing was written.
TEST_F(ShareFormSaveTest, AWebDAVConnectionWithoutAUserIsNotSaved)
{
    const auto built = WebDAVConnectionForm::buildConfig(
        {QStringLiteral("http://dav.example/"), QStringLiteral(" "), QStringLiteral("pw"), false});
    const auto kept = save(
        [&](KeychainConnectionStore* store) { return WebDAVConnectionForm::save(*built.config, {}, store); });
    EXPECT_FALSE(kept.record);
    EXPECT_FALSE(kept.stored);
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(ShareFormSaveTest, AnAFPConnectionKeepsItsVolumeAndSavesNoEmptyPassword)
{
    const auto built = AFPConnectionForm::buildConfig(
        {QStringLiteral("mac.local"), QStringLiteral("Shared"), QStringLiteral("ann"), QString()});
    const auto kept = save(
        [&](KeychainConnectionStore* store) { return AFPConnectionForm::save(*built.config, {}, store); });
    ASSERT_TRUE(kept.record) << kept.failure.toStdString();
    EXPECT_EQ(kept.record->name, QStringLiteral("ann@mac.local/Shared"));
    // The form has no port field; 548 is the standard AFP port.
    EXPECT_EQ(kept.record->port, 548);
    // The volume travels in the record's bucket field, which Rackspace uses for its container.
    EXPECT_EQ(kept.record->bucket, QStringLiteral("Shared"));
    // With no password to keep, there must be no password entry at all, rather than one that is
    // empty.
    EXPECT_FALSE(offGuiThread([&] { return m_store.hasPassword(kept.record->id); }));

    // The provider's configuration must equal the form's, which also means that the absent
    // password is not turned into an empty one.
    const auto provider = SavedConnectionProviders::makeProvider(*kept.record);
    const auto* mounted = dynamic_cast<AFPProvider*>(provider.get());
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->config(), *built.config);
}

TEST_F(ShareFormSaveTest, ARackspaceConnectionKeepsItsKeyInTheKeychainItemAndNamesTheIdentityHost)
{
    // Place 5 is the last of the six regions, "LON". The blanks around the key have to last
    // through saving and loading.
    const auto built = RackspaceConnectionForm::buildConfig(
        {QStringLiteral("admin"), QStringLiteral(" key with blanks "), 5, QStringLiteral("backups")});
    const auto kept = save([&](KeychainConnectionStore* store) {
        return RackspaceConnectionForm::save(*built.config, extras(), store);
    });
    ASSERT_TRUE(kept.record) << kept.failure.toStdString();
    const std::optional<StoredCredential> again = load(kept.record->id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, QStringLiteral("admin@LON/backups"));
    // The expected host is asked for with the same defaults the store uses, since it can depend on
    // them; the user never types it.
    EXPECT_EQ(again->host, RackspaceIdentity::host(m_defaults));
    EXPECT_EQ(again->port, 443);
    EXPECT_EQ(again->region, QStringLiteral("LON"));
    EXPECT_EQ(again->bucket, QStringLiteral("backups"));
    EXPECT_EQ(again->password, QStringLiteral(" key with blanks "));
    EXPECT_EQ(again->group, QStringLiteral("Work"));
    // The API key is treated like a password: it returns with the loaded record but is absent from
    // the list.
    EXPECT_FALSE(storedList().contains("key with blanks"));

    const auto provider = SavedConnectionProviders::makeProvider(*again);
    const auto* cloudFiles = dynamic_cast<RackspaceProvider*>(provider.get());
    ASSERT_TRUE(cloudFiles);
    EXPECT_EQ(cloudFiles->connectionConfig(), *built.config);
}

TEST_F(ShareFormSaveTest, ARefusedSaveKeepsNoRecordButIsAnnouncedWithItsReason)
{
    // Declared before the store that is built on it, so it outlives that store.
    RefusingKeychain refusing;
    KeychainConnectionStore store{refusing, m_defaults, m_clock};
    const auto built = RackspaceConnectionForm::buildConfig(
        {QStringLiteral("admin"), QStringLiteral("key"), 0, QStringLiteral("backups")});
    // Calls the form directly because the fixture's save() always passes m_store, whose keychain
    // accepts writes.
    const auto kept = offGuiThread([&] { return RackspaceConnectionForm::save(*built.config, {}, &store); });
    EXPECT_FALSE(kept.record);
    // Here stored is true although no record was kept. It sets a save that was tried and refused
    // apart from one that was never tried, where it is false and the failure is empty.
    EXPECT_TRUE(kept.stored);
    EXPECT_TRUE(kept.failure.contains(QStringLiteral("The keyring is locked"))) << kept.failure.toStdString();
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(ShareFormSaveTest, WithoutAStoreNothingIsTried)
{
    const auto built = AFPConnectionForm::buildConfig(
        {QStringLiteral("mac.local"), QStringLiteral("Shared"), QStringLiteral("ann"), QStringLiteral("pw")});
    // Runs on the test's own thread: with a null store there is no keychain to reach. The null
    // pointer is a permitted argument and gives an empty result, not a failure.
    const auto kept = AFPConnectionForm::save(*built.config, {}, nullptr);
    EXPECT_FALSE(kept.record);
    EXPECT_FALSE(kept.stored);
    EXPECT_TRUE(kept.failure.isEmpty());
}

}  // namespace

}  // namespace shareConnectionFormsTest
