/*
 * Checks how saved connections live in the keychain: a password item stored under the connection's
 * id text, next to a single JSON list kept under Store::metadataKey. The tests run against a
 * shared Secret Service peer whose items for this service are cleared before each test. The store
 * writes through a Keychain subclass that logs and then forwards, while storedList and putList
 * reach the same items through Keychain::shared() to inspect or plant raw bytes. A manual clock
 * drives the last-used stamps, so the order of the loaded list is exact. Store calls go through
 * offGuiThread, except in the test that expects the refusal.
 */
#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/KeychainError.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <future>

namespace keychainConnectionStoreTest {

namespace {

using Store = KeychainConnectionStore;
using Type = StoredCredential::CredentialType;

// Keychain calls block, so they are refused on the GUI thread: run them on another.
template <typename F> auto offGuiThread(F work)
{
    // get() waits for the task, so the lambdas can capture locals by reference. It also rethrows
    // what the work threw, which is how EXPECT_THROW and the catch blocks around saveSftp receive
    // a KeychainError.
    return std::async(std::launch::async, std::move(work)).get();
}

// The real keychain, with a log of the writes the store makes.
class RecordingKeychain : public Keychain
{
public:
    // The entry is appended before the call is forwarded, so a write that then throws still shows
    // in the log.
    void setPassword(const QString& service, const QString& account, const QString& label,
                     const QByteArray& secret) override
    {
        writes.append(QStringLiteral("set ") + account);
        Keychain::setPassword(service, account, label, secret);
    }

    void setLabel(const QString& service, const QString& account, const QString& label) override
    {
        writes.append(QStringLiteral("label ") + account);
        Keychain::setLabel(service, account, label);
    }

    bool removePassword(const QString& service, const QString& account) override
    {
        writes.append(QStringLiteral("remove ") + account);
        return Keychain::removePassword(service, account);
    }

    // Entries hold the verb, a blank and the account, in call order. Reads leave no entry. The
    // list is filled on worker threads without a lock, which works because offGuiThread waits for
    // each one to end.
    QStringList writes;
};

class KeychainConnectionStoreTest : public ::testing::Test
{
protected:
    // The peer is shared between tests, so items an earlier test left under this service would
    // show up in this one. A failed assertion here is fatal, and GoogleTest then skips the test
    // body.
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(Store::serviceName);
    }

    // Only the name and password vary. std::nullopt means no password was given, while an empty
    // QString is a given but empty one, and the store gets to judge the difference. The returned
    // record carries the id that later calls need.
    StoredCredential saveSftp(const QString& name, const std::optional<QString>& password)
    {
        return offGuiThread([&] {
            return m_store.saveSFTPCredential(name, QStringLiteral("h"), 22, QStringLiteral("u"), password,
                                              std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, std::nullopt, std::nullopt);
        });
    }

    // Reads the raw list past the store, so a test sees the exact bytes kept there. A missing item
    // gives an empty array, which is how a test tells that no list has been written.
    QByteArray storedList() const
    {
        return offGuiThread([] {
            return Keychain::shared().password(Store::serviceName, Store::metadataKey).value_or(QByteArray());
        });
    }

    // Plants a list the store did not write. Going through Keychain::shared() keeps this write out
    // of m_keychain.writes.
    void putList(const QByteArray& json)
    {
        offGuiThread(
            [&] { Keychain::shared().setPassword(Store::serviceName, Store::metadataKey, {}, json); });
    }

    QList<StoredCredential> all() const
    {
        return offGuiThread([this] { return m_store.loadAllCredentials(); });
    }

    // Members are built in this order: the temporary home exists before the defaults path is
    // worked out, and the store comes last because it is handed the three objects above it.
    // Destruction runs the other way round, so the store goes first.
    test::ScopedHome m_home;
    UserDefaults m_defaults{AppPaths::configDir() + QStringLiteral("/defaults.json")};
    ManualClock m_clock;
    RecordingKeychain m_keychain;
    Store m_store{m_keychain, m_defaults, m_clock};
};

// On an empty store, reading and deleting an unknown id are quiet, but updating one throws: an
// update does not add a record.
TEST_F(KeychainConnectionStoreTest, EmptyStoreAnswersNothingAndUpdatingFails)
{
    EXPECT_TRUE(all().isEmpty());
    // Built directly and not saved, so its id is in no list.
    const StoredCredential stranger(Type::ftp, QStringLiteral("x"), QStringLiteral("h"), 21,
                                    QStringLiteral("u"));
    offGuiThread([&] {
        EXPECT_TRUE(m_store.allGroupNames().isEmpty());
        EXPECT_FALSE(m_store.loadCredential(stranger.id));
        EXPECT_NO_THROW(m_store.deleteCredential(stranger.id));
        try {
            m_store.updateCredential(stranger);
            ADD_FAILURE() << "updating an unknown connection succeeded";
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Item not found in Keychain"));
        }
    });
}

TEST_F(KeychainConnectionStoreTest, PasswordRoundTripsAndStaysOutOfListAndDefaults)
{
    const QString secret = QStringLiteral("p\u00e4ss w0rd!");
    const StoredCredential saved = saveSftp(QStringLiteral("box"), secret);
    EXPECT_EQ(saved.password, secret);

    const std::optional<StoredCredential> loaded
        = offGuiThread([&] { return m_store.loadCredential(saved.id); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->password, secret);
    EXPECT_EQ(loaded->name, QStringLiteral("box"));
    EXPECT_TRUE(offGuiThread([&] { return m_store.hasPassword(saved.id); }));
    // Records from the list come without a password. loadCredential is the call that fills it in.
    EXPECT_FALSE(all().first().password);

    // Labelling sets a flag in the defaults, which gives the file something to hold. The flush
    // must come before the file is opened, as the check reads what is on disk.
    offGuiThread([&] { m_store.labelExistingItems(); });
    m_defaults.flush();
    QFile defaults(m_defaults.filePath());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QByteArray written = defaults.readAll();
    EXPECT_TRUE(written.contains("keychainItemsLabelled"));
    EXPECT_FALSE(written.contains(secret.toUtf8()));
    EXPECT_FALSE(storedList().contains(secret.toUtf8()));
    // Not even the key is present, so the list does not hint at a password by an empty or null
    // field.
    EXPECT_FALSE(storedList().contains("password"));
}

// An empty SFTP password counts as none and no password is kept, whereas an empty S3 secret is
// kept as an empty string, and hasPassword is true for it.
TEST_F(KeychainConnectionStoreTest, EmptySecretsFollowTheirKind)
{
    const StoredCredential sftp = saveSftp(QStringLiteral("s"), QString());
    EXPECT_FALSE(sftp.password);
    const StoredCredential s3 = offGuiThread([&] {
        return m_store.saveS3Credential(QStringLiteral("b"), QStringLiteral("AK"), QString(),
                                        QStringLiteral("us-east-1"), QStringLiteral("bucket"), std::nullopt);
    });
    EXPECT_EQ(s3.password, QString());
    // No host was passed in; the store supplies this one for S3.
    EXPECT_EQ(s3.host, QStringLiteral("s3.amazonaws.com"));
    offGuiThread([&] {
        EXPECT_FALSE(m_store.hasPassword(sftp.id));
        EXPECT_TRUE(m_store.hasPassword(s3.id));
        EXPECT_EQ(m_store.loadCredential(s3.id)->password, QString());
    });
}

TEST_F(KeychainConnectionStoreTest, ReadingWhetherAPasswordExistsWritesNothing)
{
    const StoredCredential saved = saveSftp(QStringLiteral("box"), QStringLiteral("pw"));
    const QByteArray before = storedList();
    m_keychain.writes.clear();
    // With the clock an hour on, a fresh last-used stamp would change the list bytes, so the
    // comparison below would catch hasPassword writing one.
    m_clock.advance(std::chrono::hours(1));
    EXPECT_TRUE(offGuiThread([&] { return m_store.hasPassword(saved.id); }));
    EXPECT_TRUE(m_keychain.writes.isEmpty());
    EXPECT_EQ(storedList(), before);
}

TEST_F(KeychainConnectionStoreTest, ListIsReplacedInOneStoreCall)
{
    saveSftp(QStringLiteral("one"), std::nullopt);
    m_keychain.writes.clear();
    const StoredCredential two = saveSftp(QStringLiteral("two"), QStringLiteral("pw"));
    // The password is written first and the list second. The list is replaced by one set with no
    // remove before it, so there is no moment between two calls when the list is gone.
    EXPECT_EQ(
        m_keychain.writes,
        QStringList({QStringLiteral("set ") + two.idText(), QStringLiteral("set ") + Store::metadataKey}));
    EXPECT_EQ(all().size(), 2);
}

// The list is sorted by last use, newest first. With the first save at 0 s, the second is stamped
// 5 s and leads; loading the first at 10 s stamps it later than 5 s, so it moves to the front.
TEST_F(KeychainConnectionStoreTest, LoadingStampsTheConnectionAsNewest)
{
    const StoredCredential first = saveSftp(QStringLiteral("first"), std::nullopt);
    m_clock.advance(std::chrono::seconds(5));
    saveSftp(QStringLiteral("second"), std::nullopt);
    EXPECT_EQ(all().first().name, QStringLiteral("second"));
    m_clock.advance(std::chrono::seconds(5));
    offGuiThread([&] { m_store.loadCredential(first.id); });
    EXPECT_EQ(all().first().name, QStringLiteral("first"));
}

TEST_F(KeychainConnectionStoreTest, DeleteRemovesRecordAndPassword)
{
    const StoredCredential gone = saveSftp(QStringLiteral("gone"), QStringLiteral("pw"));
    saveSftp(QStringLiteral("kept"), std::nullopt);
    offGuiThread([&] {
        m_store.deleteCredential(gone.id);
        EXPECT_FALSE(m_store.hasPassword(gone.id));
    });
    ASSERT_EQ(all().size(), 1);
    EXPECT_EQ(all().first().name, QStringLiteral("kept"));
}

TEST_F(KeychainConnectionStoreTest, UpdateWithoutPasswordKeepsTheStoredOne)
{
    StoredCredential saved = saveSftp(QStringLiteral("old"), QStringLiteral("pw"));
    saveSftp(QStringLiteral("other"), std::nullopt);
    // An unset password in an update means "leave it alone", not "remove it", so a record taken
    // from the list can be edited and written back without losing the secret.
    saved.password.reset();
    saved.name = QStringLiteral("new");
    offGuiThread([&] {
        m_store.updateCredential(saved);
        EXPECT_EQ(m_store.loadCredential(saved.id)->password, QStringLiteral("pw"));
    });
    // An update keeps the connection's place in the stored order.
    EXPECT_TRUE(storedList().indexOf("\"new\"") < storedList().indexOf("\"other\""));
}

TEST_F(KeychainConnectionStoreTest, GroupsAreTrimmedDistinctAndInNaturalOrder)
{
    // "Work 10 " trims to the same name as the first entry, so four connections give three groups.
    // Natural order ignores case and compares numbers by value, which puts "work 2" before "Work
    // 10".
    const QStringList groups{QStringLiteral("Work 10"), QStringLiteral("work 2"), QStringLiteral("Work 10 "),
                             QStringLiteral("  Work  ")};
    QList<StoredCredential> saved;
    for (const QString& group : groups)
        saved.append(saveSftp(group, std::nullopt));
    offGuiThread([&] {
        for (int i = 0; i < groups.size(); ++i)
            m_store.setGroup(groups.at(i), saved.at(i).id);
        EXPECT_EQ(m_store.allGroupNames(), QStringList({"Work", "work 2", "Work 10"}));
        // A blank name takes the connection out of its group. It was the only one in "Work", so
        // that name vanishes from the list.
        m_store.setGroup(QStringLiteral("   "), saved.at(3).id);
        EXPECT_EQ(m_store.allGroupNames(), QStringList({"work 2", "Work 10"}));
    });
}

TEST_F(KeychainConnectionStoreTest, ExtrasAreWrittenIntoTheSavedRecord)
{
    StoredCredential saved = saveSftp(QStringLiteral("box"), QStringLiteral("pw"));
    ConnectionExtras extras;
    extras.note = QStringLiteral(" remember ");
    extras.colorLabel = ConnectionColorLabel::red;
    // saveExtras also updates the record passed to it: the trimmed note shows in saved without
    // loading it again.
    offGuiThread([&] { m_store.saveExtras(extras, saved); });
    EXPECT_EQ(saved.note, QStringLiteral("remember"));
    EXPECT_EQ(all().first().note, QStringLiteral("remember"));
    EXPECT_EQ(all().first().colorLabel, QStringLiteral("red"));
}

TEST_F(KeychainConnectionStoreTest, RecordOfUnknownKindIsKeptAsItIs)
{
    // A record whose type the store does not know is hidden from loadAllCredentials, yet it must
    // survive a rewrite of the list with its unknown fields intact and keep its place ahead of the
    // new record.
    const QJsonObject future{{"id", "6F9619FF-8B86-D011-B42D-00CF4FC964FF"},
                             {"type", "gopher"},
                             {"name", "from a newer version"},
                             {"whatever", QJsonArray{1, 2}}};
    putList(QJsonDocument(QJsonArray{future}).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(all().isEmpty());
    saveSftp(QStringLiteral("box"), std::nullopt);
    EXPECT_EQ(all().size(), 1);
    const QJsonArray stored = QJsonDocument::fromJson(storedList()).array();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).toObject(), future);
}

TEST_F(KeychainConnectionStoreTest, UnreadableListIsNeverWrittenOver)
{
    // This is valid JSON, but the id is a number instead of text, so the list cannot be read.
    // Loading then answers with nothing, while saving throws, because writing a new list would
    // destroy what is there.
    putList("[{\"id\": 1}]");
    EXPECT_TRUE(all().isEmpty());
    EXPECT_THROW(saveSftp(QStringLiteral("box"), std::nullopt), KeychainError);
    EXPECT_EQ(storedList(), QByteArray("[{\"id\": 1}]"));
}

// The flag is set even when there was nothing to label, and no list is created for it. The later
// call finds the flag and leaves the connection saved in between untouched.
TEST_F(KeychainConnectionStoreTest, RelabellingRunsOnce)
{
    offGuiThread([&] { m_store.labelExistingItems(); });
    EXPECT_TRUE(m_defaults.boolForKey(QStringLiteral("keychainItemsLabelled")));
    EXPECT_TRUE(storedList().isEmpty());
    const StoredCredential saved = saveSftp(QStringLiteral("box"), QStringLiteral("pw"));
    m_keychain.writes.clear();
    offGuiThread([&] { m_store.labelExistingItems(); });
    EXPECT_TRUE(m_keychain.writes.isEmpty());
}

TEST_F(KeychainConnectionStoreTest, RelabellingChangesOnlyLabelsAndKeepsEverySecret)
{
    const StoredCredential withPassword = saveSftp(QStringLiteral("box"), QStringLiteral("pw"));
    const StoredCredential without = saveSftp(QStringLiteral("bare"), std::nullopt);
    const QByteArray list = storedList();
    m_keychain.writes.clear();

    offGuiThread([&] { m_store.labelExistingItems(); });

    // Connections are labelled in list order and the list item last. The connection without a
    // password is labelled too, and the hasPassword check below shows that this creates no
    // password for it.
    EXPECT_EQ(m_keychain.writes,
              (QStringList{QStringLiteral("label ") + withPassword.idText(),
                           QStringLiteral("label ") + without.idText(),
                           QStringLiteral("label ") + Store::metadataKey}));
    EXPECT_EQ(storedList(), list);
    EXPECT_EQ(offGuiThread([&] { return m_store.loadCredential(withPassword.id); })->password,
              QStringLiteral("pw"));
    EXPECT_FALSE(offGuiThread([&] { return m_store.hasPassword(without.id); }));
    EXPECT_TRUE(m_defaults.boolForKey(QStringLiteral("keychainItemsLabelled")));
}

TEST_F(KeychainConnectionStoreTest, RefusesTheGuiThread)
{
    // Called straight from the test's own thread, which counts as the GUI thread, so the store
    // throws before it answers.
    EXPECT_THROW(m_store.loadAllCredentials(), std::logic_error);
}

TEST_F(KeychainConnectionStoreTest, MissingSecretServiceGivesAClearError)
{
    test::SecretServicePeer& peer = test::SecretServicePeer::shared();
    // The peer is shared, so it has to be running again before this test can end. That is why the
    // message is only collected here, and the fatal assertion on it waits until after
    // startKeyring.
    peer.stopKeyring();
    QString message;
    try {
        saveSftp(QStringLiteral("box"), QStringLiteral("pw"));
    } catch (const KeychainError& error) {
        message = error.errorDescription();
    }
    // Read while the keyring is still stopped: loading gives an empty list where saving gives an
    // error.
    EXPECT_TRUE(all().isEmpty());
    peer.startKeyring();
    ASSERT_FALSE(message.isEmpty()) << "saving without a Secret Service succeeded";
    EXPECT_TRUE(message.startsWith(QStringLiteral("Keychain error: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(Store::serviceName)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("org.freedesktop.secrets"))) << message.toStdString();
}

}  // namespace

}  // namespace keychainConnectionStoreTest
