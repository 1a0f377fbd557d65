// The SMB and NFS connection forms: the server text, what they accept, the
// option strings a saved connection keeps and how a saved one fills the
// form again and reopens.

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/NFSConnectionForm.h"
#include "Quillmast/model/connections/SMBConnectionForm.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/mount/NFSProvider.h"
#include "TessalCore/mount/SMBProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <future>

namespace mountShareFormsTest {

namespace {

using Encryption = SMBConnectionConfig::SMBEncryption;

// Runs the work on a thread of its own and waits for it, since the keychain refuses calls on the
// GUI thread. An exception from the work is thrown again here.
template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// A form that passes validation as long as the server does, so a test changes just the fields it
// is about.
SMBFormFields smbFields(const QString& server, const QString& share = QStringLiteral("Shared"))
{
    SMBFormFields fields;
    fields.server = server;
    fields.share = share;
    fields.username = QStringLiteral("ann");
    return fields;
}

// Shows how an SMB share fits the general record: bucket holds the share, privateKeyPath the
// domain and region the option string. The domain is set in each record, which lets the guest test
// see it being dropped.
StoredCredential smbRecord(const QString& username, std::optional<QString> password,
                           std::optional<QString> options)
{
    StoredCredential record(StoredCredential::CredentialType::smb, QStringLiteral("x"),
                            QStringLiteral("nas.local"), 445, username);
    record.bucket = QStringLiteral("Shared");
    record.password = std::move(password);
    record.privateKeyPath = QStringLiteral("CORP");
    record.region = std::move(options);
    return record;
}

// --- SMB ---

struct ServerTextCase
{
    // Becomes the suffix of the test name, in which GoogleTest allows no blanks or punctuation.
    // The same goes for the name field of the other case structs.
    const char* name;
    const char* server;
    const char* host;
};

class SMBServerTextTest : public ::testing::TestWithParam<ServerTextCase>
{
};

TEST_P(SMBServerTextTest, TheHostIsWhatIsLeftOfTheSchemeAndPath)
{
    const auto built = SMBConnectionForm::buildConfig(smbFields(QString::fromUtf8(GetParam().server)));
    ASSERT_TRUE(built.config) << built.error.toStdString();
    EXPECT_EQ(built.config->host, QString::fromUtf8(GetParam().host));
    EXPECT_EQ(built.config->share, QStringLiteral("Shared"));
}

// The scheme is matched in either case, a bare "//" works like a scheme, and blanks and tabs
// around the text are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Texts, SMBServerTextTest,
    ::testing::Values(ServerTextCase{"Plain", "nas.local", "nas.local"},
                      ServerTextCase{"SchemeAndFolder", "smb://nas.local/Other/deep", "nas.local"},
                      ServerTextCase{"SchemeInCapitals", "SMB://nas.local/Other", "nas.local"},
                      ServerTextCase{"DoubleSlash", "//10.0.0.5/Other", "10.0.0.5"},
                      ServerTextCase{"Blanks", " \tnas.local\t ", "nas.local"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SMBValidationCase
{
    const char* name;
    const char* server;
    const char* share;
    const char* username;
    bool guest;
    const char* error;
};

class SMBValidationTest : public ::testing::TestWithParam<SMBValidationCase>
{
};

// Rules are checked in the order server, share, username, and only the first failure is reported.
// A failed form gives an error and no config.
TEST_P(SMBValidationTest, TheFirstFailingRuleIsNamed)
{
    SMBFormFields fields;
    fields.server = QString::fromUtf8(GetParam().server);
    fields.share = QString::fromUtf8(GetParam().share);
    fields.username = QString::fromUtf8(GetParam().username);
    fields.guest = GetParam().guest;
    const auto built = SMBConnectionForm::buildConfig(fields);
    EXPECT_FALSE(built.config);
    EXPECT_EQ(built.error, QString::fromUtf8(GetParam().error));
}

// "Empty" breaks all three rules but names the server. "//" and "/" are not empty as typed, yet
// nothing is left of them once the slashes are gone, so they count as a missing server. A share of
// one blank and a username of one tab count as missing too.
INSTANTIATE_TEST_SUITE_P(
    Forms, SMBValidationTest,
    ::testing::Values(
        SMBValidationCase{"Empty", "", "", "", false, "Please enter a server address"},
        SMBValidationCase{"OnlySlashes", "//", "Shared", "ann", false, "Please enter a server address"},
        SMBValidationCase{"OneSlash", "/", "Shared", "ann", false, "Please enter a server address"},
        SMBValidationCase{"NoShare", "nas", " ", "ann", false, "Please enter a share name"},
        SMBValidationCase{"NoUser", "nas", "Shared", "\t", false, "Please enter a username"}),
    [](const auto& info) { return std::string(info.param.name); });

// The guest switch outranks the text fields: the typed user, password and domain are dropped, and
// the account becomes "guest", which also goes into the record name.
TEST(SMBConnectionFormTest, AGuestNeedsNoUserAndSendsNoAccountWhateverWasTyped)
{
    SMBFormFields fields = smbFields(QStringLiteral("nas"));
    fields.guest = true;
    fields.username = QStringLiteral("ann");
    fields.password = QStringLiteral("pw");
    fields.domain = QStringLiteral("CORP");
    const auto built = SMBConnectionForm::buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->username, QStringLiteral("guest"));
    EXPECT_FALSE(built.config->password);
    EXPECT_FALSE(built.config->domain);
    EXPECT_EQ(SMBConnectionForm::recordName(*built.config), QStringLiteral("guest@nas/Shared"));

    // The same form with no username still passes, so the username rule does not apply to a guest.
    fields.username.clear();
    EXPECT_TRUE(SMBConnectionForm::buildConfig(fields).config);
}

TEST(SMBConnectionFormTest, ThePasswordIsSentAsTypedAndAnEmptyDomainIsNone)
{
    SMBFormFields fields = smbFields(QStringLiteral("nas"));
    // Blanks can be part of a password, so it is not trimmed, unlike the domain, where blanks
    // alone mean no domain. An empty password becomes an unset one, not an empty string.
    fields.password = QStringLiteral(" pw ");
    fields.domain = QStringLiteral(" \t");
    const auto built = SMBConnectionForm::buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->password, QStringLiteral(" pw "));
    EXPECT_FALSE(built.config->domain);
    fields.password.clear();
    EXPECT_FALSE(SMBConnectionForm::buildConfig(fields).config->password);
}

struct OptionStringCase
{
    const char* name;
    bool softMount;
    bool disableCache;
    // Index of the encryption choice in the form: 0 adds no word, 1 gives "sessionencrypt" and 2
    // gives "shareencrypt".
    int encryption;
    const char* additional;
    // Unset when no option applies: the record then has no option string at all, which differs
    // from an empty one.
    std::optional<const char*> saved;
};

class SMBOptionStringTest : public ::testing::TestWithParam<OptionStringCase>
{
};

// Goes from form to config to option string and back to form. The additional words are not
// compared after the return, because they come back joined by plain commas: "nobrowse, nostreams"
// is saved as "nobrowse,nostreams".
TEST_P(SMBOptionStringTest, TheSwitchesAndWordsAreSavedInOrderAndComeBack)
{
    SMBFormFields fields = smbFields(QStringLiteral("nas"));
    fields.softMount = GetParam().softMount;
    fields.disableCache = GetParam().disableCache;
    fields.encryptionIndex = GetParam().encryption;
    fields.additionalOptions = QString::fromUtf8(GetParam().additional);
    const auto built = SMBConnectionForm::buildConfig(fields);
    ASSERT_TRUE(built.config);
    const std::optional<QString> saved = SMBConnectionForm::optionString(*built.config);
    EXPECT_EQ(saved,
              GetParam().saved ? std::optional<QString>(QString::fromUtf8(*GetParam().saved)) : std::nullopt);

    const SMBFormFields loaded = SMBConnectionForm::fieldsOf(smbRecord(QStringLiteral("ann"), {}, saved));
    EXPECT_EQ(loaded.softMount, fields.softMount);
    EXPECT_EQ(loaded.disableCache, fields.disableCache);
    EXPECT_EQ(loaded.encryptionIndex, fields.encryptionIndex);
}

// The order is fixed: soft, the two cache words, the encryption word, then the additional words.
// The single cache switch writes both "nodatacache" and "nomdatacache". An additional text of one
// blank adds nothing, so "None" saves no string.
INSTANTIATE_TEST_SUITE_P(
    Options, SMBOptionStringTest,
    ::testing::Values(OptionStringCase{"None", false, false, 0, " ", std::nullopt},
                      OptionStringCase{"SoftAndWords", true, false, 0, "nobrowse, nostreams",
                                       "soft,nobrowse,nostreams"},
                      OptionStringCase{"Everything", true, true, 2, "nobrowse",
                                       "soft,nodatacache,nomdatacache,shareencrypt,nobrowse"},
                      OptionStringCase{"Session", false, false, 1, "", "sessionencrypt"},
                      OptionStringCase{"NoCache", false, true, 0, "", "nodatacache,nomdatacache"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SMBLoadCase
{
    const char* name;
    const char* options;
    bool softMount;
    bool disableCache;
    int encryption;
    const char* additional;
};

class SMBLoadTest : public ::testing::TestWithParam<SMBLoadCase>
{
};

// Words that belong to a control are taken out of the string, and what remains goes to the
// additional options, so saving the form again does not write a word twice.
TEST_P(SMBLoadTest, TheOptionStringFillsTheAdvancedControls)
{
    const SMBFormFields fields = SMBConnectionForm::fieldsOf(
        smbRecord(QStringLiteral("ann"), QStringLiteral("pw"), QString::fromUtf8(GetParam().options)));
    EXPECT_EQ(fields.softMount, GetParam().softMount);
    EXPECT_EQ(fields.disableCache, GetParam().disableCache);
    EXPECT_EQ(fields.encryptionIndex, GetParam().encryption);
    EXPECT_EQ(fields.additionalOptions, QString::fromUtf8(GetParam().additional));
}

// With both encryption words present, session wins even though share comes first. "nomdatacache"
// alone does not switch the cache off, and it is not kept as an additional word either. In
// "TrimmedExtras" the empty word between the commas disappears and the blank and tab are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Strings, SMBLoadTest,
    ::testing::Values(SMBLoadCase{"AllWords", "soft,nodatacache,nomdatacache,shareencrypt,nobrowse", true,
                                  true, 2, "nobrowse"},
                      SMBLoadCase{"BothEncryptions", "shareencrypt,sessionencrypt", false, false, 1, ""},
                      SMBLoadCase{"MetadataOnly", "nomdatacache", false, false, 0, ""},
                      SMBLoadCase{"TrimmedExtras", " nobrowse ,,\tnostreams", false, false, 0,
                                  "nobrowse,nostreams"},
                      SMBLoadCase{"Empty", "", false, false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The name is compared without regard to case, so "Guest" with no password loads as a guest and
// leaves user and domain empty, although the record has the domain "CORP". A stored password makes
// the same name an ordinary account, which keeps its domain.
TEST(SMBConnectionFormTest, AGuestWithoutPasswordLoadsAsGuestAndOneWithAPasswordAsAnAccount)
{
    const SMBFormFields guest = SMBConnectionForm::fieldsOf(smbRecord(QStringLiteral("Guest"), {}, {}));
    EXPECT_TRUE(guest.guest);
    EXPECT_TRUE(guest.username.isEmpty());
    EXPECT_TRUE(guest.domain.isEmpty());
    EXPECT_TRUE(guest.password.isEmpty());

    const SMBFormFields account
        = SMBConnectionForm::fieldsOf(smbRecord(QStringLiteral("guest"), QStringLiteral("pw"), {}));
    EXPECT_FALSE(account.guest);
    EXPECT_EQ(account.username, QStringLiteral("guest"));
    EXPECT_EQ(account.password, QStringLiteral("pw"));
    EXPECT_EQ(account.domain, QStringLiteral("CORP"));
    EXPECT_EQ(account.server, QStringLiteral("nas.local"));
    EXPECT_EQ(account.share, QStringLiteral("Shared"));
}

TEST(SMBConnectionFormTest, ASavedShareReopensWithTheMountOptionsOfItsOptionString)
{
    const auto provider = SavedConnectionProviders::makeProvider(
        smbRecord(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("soft,shareencrypt,nobrowse")));
    // The cast gives null when the record led to another kind of provider, and the assertion below
    // then stops the test before the pointer is used.
    const auto* smb = dynamic_cast<SMBProvider*>(provider.get());
    ASSERT_TRUE(smb);
    const SMBConnectionConfig& config = smb->config();
    EXPECT_EQ(config.host, QStringLiteral("nas.local"));
    EXPECT_EQ(config.share, QStringLiteral("Shared"));
    EXPECT_EQ(config.domain, QStringLiteral("CORP"));
    EXPECT_EQ(config.password, QStringLiteral("pw"));
    EXPECT_TRUE(config.softMount);
    EXPECT_EQ(config.encryption, Encryption::share);
    EXPECT_EQ(config.additionalOptions, QStringLiteral("nobrowse"));
    // mountOptions puts the words together again from the switches and the additional text, in the
    // order in which they were saved.
    EXPECT_EQ(config.mountOptions(), (QStringList{"soft", "shareencrypt", "nobrowse"}));
}

// --- NFS ---

NFSFormFields nfsFields()
{
    NFSFormFields fields;
    // The blanks and the tab are there on purpose: tests built on this form also show that server
    // and export path are trimmed.
    fields.server = QStringLiteral(" 10.0.0.5\t");
    fields.exportPath = QStringLiteral(" /exports/data ");
    return fields;
}

struct NFSValidationCase
{
    const char* name;
    const char* server;
    const char* exportPath;
    const char* timeout;
    const char* deadTimeout;
    // Empty when the form is valid.
    const char* error;
};

class NFSValidationTest : public ::testing::TestWithParam<NFSValidationCase>
{
};

TEST_P(NFSValidationTest, TheFirstFailingRuleIsNamed)
{
    NFSFormFields fields;
    fields.server = QString::fromUtf8(GetParam().server);
    fields.exportPath = QString::fromUtf8(GetParam().exportPath);
    fields.timeout = QString::fromUtf8(GetParam().timeout);
    fields.deadTimeout = QString::fromUtf8(GetParam().deadTimeout);
    const auto built = NFSConnectionForm::buildConfig(fields);
    const QString expected = QString::fromUtf8(GetParam().error);
    // Error and config exclude each other: a config is present exactly when the error text is
    // empty.
    EXPECT_EQ(built.error, expected);
    EXPECT_EQ(built.config.has_value(), expected.isEmpty());
}

// Checks run in the order server, export path, timeout, dead timeout. "LetterInTimeout" has two
// bad numbers and names the first. An empty timeout is allowed and means none. A sign and zero
// pass as whole numbers, while "3.5" and "1 2" do not.
INSTANTIATE_TEST_SUITE_P(
    Forms, NFSValidationTest,
    ::testing::Values(
        NFSValidationCase{"Empty", "", "", "x", "x", "Please enter a server address"},
        NFSValidationCase{"NoExport", "nas", " ", "", "", "Please enter an export path"},
        NFSValidationCase{"LetterInTimeout", "nas", "/e", "12a", "x", "Timeout must be a valid number"},
        NFSValidationCase{"BlankInsideTimeout", "nas", "/e", "1 2", "", "Timeout must be a valid number"},
        NFSValidationCase{"BadDeadTimeout", "nas", "/e", "600", "3.5", "Dead timeout must be a valid number"},
        NFSValidationCase{"SignedValuesPass", "nas", "/e", "-5", "+30", ""},
        NFSValidationCase{"ZeroPasses", "nas", "/e", "0", "0", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The indexes turn into values here: version index 2 becomes NFS version 4 and protocol index 1
// becomes UDP. The dead timeout was left blank, so it stays unset and does not become 0.
TEST(NFSConnectionFormTest, TheConfigurationIsTrimmedAndTakesTheSwitches)
{
    NFSFormFields fields = nfsFields();
    fields.versionIndex = 2;
    fields.readOnly = true;
    fields.protocolIndex = 1;
    fields.timeout = QStringLiteral("-5");
    fields.additionalOptions = QStringLiteral(" resvport ");
    const auto built = NFSConnectionForm::buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(built.config->exportPath, QStringLiteral("/exports/data"));
    EXPECT_EQ(built.config->nfsVersion, 4);
    EXPECT_TRUE(built.config->readOnly);
    EXPECT_EQ(built.config->transportProtocol, NFSConnectionConfig::NFSTransport::udp);
    EXPECT_EQ(built.config->timeout, -5);
    EXPECT_FALSE(built.config->deadTimeout);
    EXPECT_EQ(built.config->additionalOptions, QStringLiteral("resvport"));
    // The export path begins with a slash, so host and path join without another separator.
    EXPECT_EQ(NFSConnectionForm::recordName(*built.config), QStringLiteral("10.0.0.5/exports/data"));
}

struct NFSLoadCase
{
    const char* name;
    // For NFS, region holds the version as text and endpoint holds the option string. SMB keeps
    // its option string in region instead, so the two kinds must not be read alike.
    std::optional<const char*> region;
    std::optional<const char*> endpoint;
    NFSFormFields expected;
};

// Builds the whole expected form, as the test compares forms as a unit. The version is an index: 0
// for the default, 1 for "3" and 2 for "4". The protocol is 0 for TCP and 1 for UDP. Timeouts stay
// text, so a value that is no number can be expected too.
NFSFormFields loaded(int version, bool ro, bool soft, bool intr, int protocol, const char* timeout,
                     const char* deadTimeout, const char* options)
{
    NFSFormFields fields;
    fields.server = QStringLiteral("10.0.0.5");
    fields.exportPath = QStringLiteral("/exports/data");
    fields.versionIndex = version;
    fields.readOnly = ro;
    fields.softMount = soft;
    fields.interruptible = intr;
    fields.protocolIndex = protocol;
    fields.timeout = QString::fromUtf8(timeout);
    fields.deadTimeout = QString::fromUtf8(deadTimeout);
    fields.additionalOptions = QString::fromUtf8(options);
    return fields;
}

class NFSLoadTest : public ::testing::TestWithParam<NFSLoadCase>
{
};

TEST_P(NFSLoadTest, TheVersionAndOptionStringFillTheForm)
{
    StoredCredential record(StoredCredential::CredentialType::nfs, QStringLiteral("x"),
                            QStringLiteral("10.0.0.5"), 2049, QString());
    record.bucket = QStringLiteral("/exports/data");
    // Set only when the case has a value, so that a record with these fields unset is tested and
    // not one with empty strings.
    if (GetParam().region)
        record.region = QString::fromUtf8(*GetParam().region);
    if (GetParam().endpoint)
        record.endpoint = QString::fromUtf8(*GetParam().endpoint);
    EXPECT_EQ(NFSConnectionForm::fieldsOf(record), GetParam().expected);
}

// In "CaseAndStrangeValues", "proto=UDP" in capitals is not taken as UDP and is dropped; "timeo=x"
// reaches the field as typed, to be judged when the form is checked; "vers=3" stays an additional
// word and does not override the 4 from region. A version of "2" or "four" falls back to index 0.
// "rw" and "proto=tcp" match the defaults and leave no trace.
INSTANTIATE_TEST_SUITE_P(
    Records, NFSLoadTest,
    ::testing::Values(
        NFSLoadCase{"NoOptions", std::nullopt, std::nullopt, loaded(0, false, false, false, 0, "", "", "")},
        NFSLoadCase{"Everything", "3", "ro,soft,intr,proto=udp,timeo=600,deadtimeout=30,resvport,nolocks",
                    loaded(1, true, true, true, 1, "600", "30", "resvport,nolocks")},
        NFSLoadCase{"CaseAndStrangeValues", "4", "rw,proto=UDP,vers=3,timeo=x",
                    loaded(2, false, false, false, 0, "x", "", "vers=3")},
        NFSLoadCase{"VersionTwo", "2", "rw,proto=tcp", loaded(0, false, false, false, 0, "", "", "")},
        NFSLoadCase{"VersionInWords", "four", "rw,,proto=tcp",
                    loaded(0, false, false, false, 0, "", "", "")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- saving ---

class MountShareSaveTest : public ::testing::Test
{
protected:
    // Clears what earlier tests left in the shared peer. If the peer is not running, the fatal
    // assertion keeps the test body from starting.
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
    }

    // Takes the form's save call as a lambda, so SMB and NFS share one path, and runs it with this
    // fixture's store off the GUI thread. The result has a record on success and a failure text
    // otherwise.
    template <typename Save> ConnectionRecordSaving::Kept save(Save saving)
    {
        return offGuiThread([&] { return saving(&m_store); });
    }

    std::optional<StoredCredential> load(const QUuid& id)
    {
        return offGuiThread([&] { return m_store.loadCredential(id); });
    }

    bool hasPassword(const QUuid& id)
    {
        return offGuiThread([&] { return m_store.hasPassword(id); });
    }

    // The order matters: the home must exist before the defaults path is worked out, and the store
    // needs the defaults and the clock. No test here advances the clock, so every stamp has the
    // same time.
    test::ScopedHome m_home;
    UserDefaults m_defaults{AppPaths::configDir() + QStringLiteral("/defaults.json")};
    ManualClock m_clock;
    KeychainConnectionStore m_store{Keychain::shared(), m_defaults, m_clock};
};

// Follows one connection through form, config, record, keychain and provider, and ends by
// comparing the reopened config with the one first built.
TEST_F(MountShareSaveTest, AnSMBConnectionKeepsItsShareDomainAndOptionString)
{
    // The folder in the server text is dropped; the saved share is the one from the share field.
    SMBFormFields fields = smbFields(QStringLiteral("smb://nas.local/ignored"));
    fields.password = QStringLiteral("S3cret smb");
    fields.domain = QStringLiteral(" CORP ");
    fields.softMount = true;
    fields.additionalOptions = QStringLiteral("nobrowse, nostreams");
    const auto built = SMBConnectionForm::buildConfig(fields);
    ConnectionExtras extras;
    extras.group = QStringLiteral("Office");
    const auto kept = save([&](KeychainConnectionStore* store) {
        return SMBConnectionForm::save(*built.config, extras, store);
    });
    ASSERT_TRUE(kept.record) << kept.failure.toStdString();
    EXPECT_EQ(kept.record->group, QStringLiteral("Office"));
    // Loaded from the store again instead of using kept.record, so the checks below see what was
    // really written, the password included.
    const std::optional<StoredCredential> again = load(kept.record->id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->type, StoredCredential::CredentialType::smb);
    EXPECT_EQ(again->name, QStringLiteral("ann@nas.local/Shared"));
    EXPECT_EQ(again->host, QStringLiteral("nas.local"));
    EXPECT_EQ(again->port, 445);
    EXPECT_EQ(again->username, QStringLiteral("ann"));
    EXPECT_EQ(again->password, QStringLiteral("S3cret smb"));
    EXPECT_EQ(again->privateKeyPath, QStringLiteral("CORP"));
    EXPECT_EQ(again->bucket, QStringLiteral("Shared"));
    EXPECT_EQ(again->region, QStringLiteral("soft,nobrowse,nostreams"));
    // Holds because the clock stands still, so loading the record cannot move its last use past
    // its creation.
    EXPECT_EQ(again->createdAt, again->lastUsedAt);
    EXPECT_FALSE(again->endpoint);
    EXPECT_FALSE(again->initialPath);
    EXPECT_EQ(again->group, QStringLiteral("Office"));

    const auto provider = SavedConnectionProviders::makeProvider(*again);
    ASSERT_TRUE(dynamic_cast<SMBProvider*>(provider.get()));
    // The assertion above has proved the type, so the static cast is valid. The config is copied
    // because one field is changed below.
    SMBConnectionConfig reopened = static_cast<SMBProvider&>(*provider).config();
    EXPECT_EQ(reopened.mountOptions(), (QStringList{"soft", "nobrowse", "nostreams"}));
    // The words come back joined as saved.
    reopened.additionalOptions = built.config->additionalOptions;
    EXPECT_EQ(reopened, *built.config);
}

// The password typed next to the guest switch is dropped when the config is built, so saving
// creates no password item. Domain and option string are left unset, not stored as empty text.
TEST_F(MountShareSaveTest, AGuestIsSavedAsGuestWithoutPasswordItemOrOptions)
{
    SMBFormFields fields = smbFields(QStringLiteral("nas"));
    fields.guest = true;
    fields.password = QStringLiteral("typed anyway");
    const auto built = SMBConnectionForm::buildConfig(fields);
    const auto kept = save(
        [&](KeychainConnectionStore* store) { return SMBConnectionForm::save(*built.config, {}, store); });
    ASSERT_TRUE(kept.record);
    EXPECT_EQ(kept.record->name, QStringLiteral("guest@nas/Shared"));
    EXPECT_EQ(kept.record->username, QStringLiteral("guest"));
    EXPECT_FALSE(kept.record->privateKeyPath);
    EXPECT_FALSE(kept.record->region);
    EXPECT_FALSE(hasPassword(kept.record->id));
}

struct NFSSaveCase
{
    const char* name;
    NFSFormFields fields;
    const char* optionString;
    // The NFS version as saved, or unset for the default version.
    std::optional<const char*> region;
};

// Starts from nfsFields, so server and export path carry blanks that must be gone from the saved
// record. version is the index in the form, not the NFS version: 1 stands for 3 and 2 for 4.
NFSFormFields nfsWith(bool ro, bool soft, bool intr, int protocol, const char* timeout,
                      const char* deadTimeout, const char* options, int version = 0)
{
    NFSFormFields fields = nfsFields();
    fields.readOnly = ro;
    fields.softMount = soft;
    fields.interruptible = intr;
    fields.protocolIndex = protocol;
    fields.timeout = QString::fromUtf8(timeout);
    fields.deadTimeout = QString::fromUtf8(deadTimeout);
    fields.additionalOptions = QString::fromUtf8(options);
    fields.versionIndex = version;
    return fields;
}

// Takes the parameter through WithParamInterface, since TestWithParam would bring in
// ::testing::Test a second time next to the one from MountShareSaveTest.
class NFSSaveTest : public MountShareSaveTest, public ::testing::WithParamInterface<NFSSaveCase>
{
};

// Saves each form, checks which record field holds what, then reopens the record as a provider and
// compares the mount words with those of the first config.
TEST_P(NFSSaveTest, TheOptionStringAndVersionAreSavedAndReopened)
{
    const auto built = NFSConnectionForm::buildConfig(GetParam().fields);
    ASSERT_TRUE(built.config) << built.error.toStdString();
    const auto kept = save(
        [&](KeychainConnectionStore* store) { return NFSConnectionForm::save(*built.config, {}, store); });
    ASSERT_TRUE(kept.record) << kept.failure.toStdString();
    EXPECT_EQ(kept.record->name, QStringLiteral("10.0.0.5/exports/data"));
    EXPECT_EQ(kept.record->port, 2049);
    // NFS has no account here, so the username is empty and, as checked below, no password item is
    // made.
    EXPECT_TRUE(kept.record->username.isEmpty());
    EXPECT_EQ(kept.record->bucket, QStringLiteral("/exports/data"));
    EXPECT_EQ(kept.record->endpoint, QString::fromUtf8(GetParam().optionString));
    EXPECT_EQ(kept.record->region,
              GetParam().region ? std::optional<QString>(QString::fromUtf8(*GetParam().region))
                                : std::nullopt);
    EXPECT_FALSE(hasPassword(kept.record->id));

    const auto provider = SavedConnectionProviders::makeProvider(*kept.record);
    ASSERT_TRUE(dynamic_cast<NFSProvider*>(provider.get()));
    const NFSConnectionConfig reopened = static_cast<NFSProvider&>(*provider).config();
    // Compares words, not whole configs, because the additional text is joined anew when saved.
    // Empty words are removed on both sides, so the blank entry in " resvport, ,nolocks" cannot
    // make the lists differ.
    const auto words = [](const NFSConnectionConfig& config) {
        QStringList options = config.mountOptions();
        options.removeAll(QString());
        return options;
    };
    EXPECT_EQ(words(reopened), words(*built.config));
    EXPECT_EQ(reopened.host, built.config->host);
    EXPECT_EQ(reopened.exportPath, built.config->exportPath);
}

// The string starts with "ro" or "rw" and names the protocol even for an untouched form, so unlike
// SMB there is no case without one. "ReadOnlyUDP" gives "ro,intr,proto=udp,timeo=600" and then the
// two additional words without the blank one; its version index 1 is saved as "3" in region and
// adds no word. A timeout left blank adds no word, as "OnlyDeadTimeout" shows.
INSTANTIATE_TEST_SUITE_P(
    Forms, NFSSaveTest,
    ::testing::Values(
        NFSSaveCase{"Defaults", nfsWith(false, false, false, 0, "", "", ""), "rw,proto=tcp", std::nullopt},
        NFSSaveCase{"ReadOnlyUDP", nfsWith(true, false, true, 1, "600", "", " resvport, ,nolocks", 1),
                    "ro,intr,proto=udp,timeo=600,resvport,nolocks", "3"},
        NFSSaveCase{"OnlyDeadTimeout", nfsWith(false, true, false, 0, "", "30", "", 2),
                    "rw,soft,proto=tcp,deadtimeout=30", "4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace mountShareFormsTest
