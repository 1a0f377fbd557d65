/*
 * Checks what an FTP connection form turns into: first the pure step from typed fields to a config
 * or a field to correct, then the saving step that may put a record in the keychain. The
 * validation tests call buildConfig directly and need no fixture state. The saving tests run
 * against a Secret Service peer they share, so the fixture empties it before each test, and store
 * calls run on a worker thread while the test blocks for the result. A keychain that throws on
 * writing stands in for a locked one, to show that the outcome still carries what the connection
 * needs.
 */
#include "Quillmast/model/connect/FTPConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <future>

namespace ftpConnectionFormTest {

namespace {

using namespace FTPConnectionForm;

// Runs the work on a new thread and blocks until it ends, so work that captures locals by
// reference stays valid. An exception thrown in the work comes out of get() in the calling test.
template <typename F> auto offGuiThread(F work)
{
    // The async policy is named because the default one may defer the work to get(), which would
    // run it on the calling thread.
    return std::async(std::launch::async, std::move(work)).get();
}

// A form for the named user "ann" without a password. Tests overwrite the fields they are about.
FTPFormFields filled(const QString& host, const QString& port)
{
    FTPFormFields fields;
    fields.host = host;
    fields.port = port;
    fields.username = QStringLiteral("ann");
    return fields;
}

struct PortCase
{
    const char* name;
    const char* host;
    const char* port;
    // The field the form should send the user back to; empty when the fields are valid.
    std::optional<Field> rejected;
    // Compared only in accepted cases; the rejected rows put 0 here.
    qint64 connectsTo;
};

class FTPFormValidationTest : public ::testing::TestWithParam<PortCase>
{
};

// A result holds either a field to correct or a config, and the has_value() check ties the two
// together.
TEST_P(FTPFormValidationTest, RejectsTheFieldToCorrectOrConnectsToThePort)
{
    const Built built
        = buildConfig(filled(QString::fromUtf8(GetParam().host), QString::fromUtf8(GetParam().port)));
    EXPECT_EQ(built.rejected, GetParam().rejected);
    EXPECT_EQ(built.config.has_value(), !GetParam().rejected);
    // A rejected case has no config to look into.
    if (built.config) {
        EXPECT_EQ(built.config->port, GetParam().connectsTo);
        EXPECT_EQ(built.config->host, QStringLiteral("files.example"));
    }
}

// The port bounds are tried on both sides: 0 and 65536 are rejected, 65535 is accepted. "+2121"
// reads as 2121, and an empty or blank port means 21. With a blank host and port "x" both fields
// are wrong, and the host is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Fields, FTPFormValidationTest,
    ::testing::Values(PortCase{"EmptyHost", "", "21", Field::host, 0},
                      PortCase{"BlankHost", " \t\n ", "21", Field::host, 0},
                      PortCase{"BlankHostBadPort", " ", "x", Field::host, 0},
                      PortCase{"PortZero", "files.example", "0", Field::port, 0},
                      PortCase{"PortTooLarge", "files.example", "65536", Field::port, 0},
                      PortCase{"PortWithLetters", "files.example", "21a", Field::port, 0},
                      PortCase{"NegativePort", "files.example", "-21", Field::port, 0},
                      PortCase{"HighestPort", "files.example", "65535", std::nullopt, 65535},
                      PortCase{"SignedPort", " files.example ", "+2121", std::nullopt, 2121},
                      PortCase{"EmptyPortIs21", "files.example", "", std::nullopt, 21},
                      PortCase{"BlankPortIs21", "files.example", "  ", std::nullopt, 21}),
    [](const auto& info) { return std::string(info.param.name); });

// A space may be part of a password, so " secret" keeps its leading one, while the same kind of
// space around the host, port, user name and path is dropped.
TEST(FTPFormTest, ThePasswordIsSentAsTypedAndTheOtherFieldsTrimmed)
{
    FTPFormFields fields = filled(QStringLiteral(" files.example "), QStringLiteral(" 2121 "));
    fields.username = QStringLiteral(" ann\n");
    fields.password = QStringLiteral(" secret");
    fields.useTLS = true;
    fields.initialPath = QStringLiteral("  /pub \n");
    const Built built = buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->username, QStringLiteral("ann"));
    EXPECT_EQ(built.config->password, QStringLiteral(" secret"));
    EXPECT_TRUE(built.config->useTLS);
    EXPECT_EQ(built.initialPath, QStringLiteral("/pub"));

    // A path of spaces gives no path at all, not an empty string.
    fields.initialPath = QStringLiteral(" ");
    EXPECT_FALSE(buildConfig(fields).initialPath);
}

// The form still holds the user "ann" and a password here; the anonymous flag overrides both.
TEST(FTPFormTest, AnAnonymousLoginSendsNoPasswordWhateverTheFieldsHold)
{
    FTPFormFields fields = filled(QStringLiteral("files.example"), QStringLiteral("21"));
    fields.anonymous = true;
    fields.password = QStringLiteral("left over");
    const Built built = buildConfig(fields);
    ASSERT_TRUE(built.config);
    EXPECT_EQ(built.config->username, QStringLiteral("anonymous"));
    EXPECT_FALSE(built.config->password);
}

// A keychain that refuses every write, as one without a Secret Service does.
class RefusingKeychain : public Keychain
{
public:
    // The message thrown here is the one the refused save must pass on in its failure text.
    void setPassword(const QString& service, const QString& account, const QString&,
                     const QByteArray&) override
    {
        throw KeychainException(service, account, QStringLiteral("The keyring is locked"));
    }
};

class FTPFormSaveTest : public ::testing::Test
{
protected:
    // The peer outlives a single test, so leftover records would upset the counts taken through
    // all(). A failed assertion in SetUp keeps the test body from running.
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
    }

    // Saves through the fixture's store unless a test passes its own.
    SaveOutcome save(const SaveRequest& request, KeychainConnectionStore* store = nullptr)
    {
        return offGuiThread([&] { return FTPConnectionForm::save(request, store ? store : &m_store); });
    }

    QList<StoredCredential> all()
    {
        return offGuiThread([this] { return m_store.loadAllCredentials(); });
    }

    std::optional<StoredCredential> load(const QUuid& id)
    {
        return offGuiThread([&] { return m_store.loadCredential(id); });
    }

    // A complete, valid TLS form with a password; persist is the state of the save tick.
    static SaveRequest request(bool persist)
    {
        SaveRequest request;
        request.fields = filled(QStringLiteral("files.example"), QStringLiteral("2121"));
        request.fields.password = QStringLiteral("pw");
        request.fields.useTLS = true;
        request.persist = persist;
        return request;
    }

    // Members are built in this order: the home comes before the path of the defaults file is
    // worked out, and the defaults and clock before the store that is given them.
    test::ScopedHome m_home;
    UserDefaults m_defaults{AppPaths::configDir() + QStringLiteral("/defaults.json")};
    ManualClock m_clock;
    KeychainConnectionStore m_store{Keychain::shared(), m_defaults, m_clock};
};

// Saving does not look for an equal record: the same request sent twice yields two ids and two
// stored items.
TEST_F(FTPFormSaveTest, EveryConnectWithSaveTickedStoresANewRecord)
{
    SaveRequest ticked = request(true);
    ticked.fields.initialPath = QStringLiteral(" /pub ");
    ticked.extras.note = QStringLiteral("mirror");
    const SaveOutcome first = save(ticked);
    const SaveOutcome second = save(ticked);

    ASSERT_TRUE(first.record);
    EXPECT_TRUE(first.stored);
    EXPECT_EQ(first.record->name, QStringLiteral("ann@files.example"));
    EXPECT_EQ(first.record->type, StoredCredential::CredentialType::ftp);
    EXPECT_EQ(first.record->port, 2121);
    // An FTP record notes the use of TLS as the text "tls" in its private key path.
    EXPECT_EQ(first.record->privateKeyPath, QStringLiteral("tls"));
    EXPECT_EQ(first.record->initialPath, QStringLiteral("/pub"));
    EXPECT_EQ(first.record->note, QStringLiteral("mirror"));
    EXPECT_EQ(load(first.record->id)->password, QStringLiteral("pw"));
    EXPECT_EQ(load(first.record->id)->note, QStringLiteral("mirror"));
    ASSERT_TRUE(second.record);
    EXPECT_NE(second.record->id, first.record->id);
    EXPECT_EQ(all().size(), 2);
}

TEST_F(FTPFormSaveTest, AnAnonymousRecordIsNamedAfterTheAnonymousUserAndHasNoPassword)
{
    SaveRequest anonymous = request(true);
    anonymous.fields.anonymous = true;
    const SaveOutcome outcome = save(anonymous);
    ASSERT_TRUE(outcome.record);
    EXPECT_EQ(outcome.record->name, QStringLiteral("anonymous@files.example"));
    EXPECT_EQ(outcome.record->username, QStringLiteral("anonymous"));
    EXPECT_FALSE(load(outcome.record->id)->password);
}

// A record is returned without saving when there is something to apply to the connection, here a
// start folder or a group. It leaves the password out, and nothing reaches the keychain.
TEST_F(FTPFormSaveTest, UnsavedTheRecordCarriesOnlyAStartFolderOrExtras)
{
    const SaveOutcome bare = save(request(false));
    EXPECT_FALSE(bare.record);
    EXPECT_FALSE(bare.stored);

    SaveRequest withFolder = request(false);
    withFolder.fields.initialPath = QStringLiteral("/pub");
    const SaveOutcome folder = save(withFolder);
    ASSERT_TRUE(folder.record);
    EXPECT_EQ(folder.record->initialPath, QStringLiteral("/pub"));
    EXPECT_FALSE(folder.record->password);

    SaveRequest withExtra = request(false);
    withExtra.extras.group = QStringLiteral("Mirrors");
    const SaveOutcome extra = save(withExtra);
    ASSERT_TRUE(extra.record);
    EXPECT_EQ(extra.record->group, QStringLiteral("Mirrors"));
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(FTPFormSaveTest, ARefusedSaveIsReportedAndTheConnectionGoesOnUnsaved)
{
    RefusingKeychain refusing;
    KeychainConnectionStore store{refusing, m_defaults, m_clock};
    SaveRequest ticked = request(true);
    // Gives the unsaved connection a start folder to carry, which is why a record is expected
    // despite the refusal.
    ticked.fields.initialPath = QStringLiteral("/pub");

    const SaveOutcome outcome = save(ticked, &store);
    EXPECT_FALSE(outcome.stored);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("The keyring is locked")))
        << outcome.failure.toStdString();
    ASSERT_TRUE(outcome.record);
    EXPECT_FALSE(outcome.record->password);
    EXPECT_TRUE(all().isEmpty());
}

}  // namespace

}  // namespace ftpConnectionFormTest
