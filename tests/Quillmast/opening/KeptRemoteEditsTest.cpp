/*
 * Checks what becomes of a server file that was edited but not uploaded when the application quit.
 * One AppRun edits and quits, leaving the copy and its record in the state folder. A later AppRun
 * is passed to KeptRemoteEdits, whose offer lets the user upload, show or discard the copy. The
 * runs share the registry, the saved connections and the scripted prompter, while the fake server
 * shows whether anything was written. The order matters: an edit has to be left by
 * editAndQuitUnsent before startAgain has something to offer.
 */
#include "Quillmast/model/opening/KeptRemoteEdits.h"
#include "Quillmast/model/app/WindowContext.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/opening/RemoteEditRegistry.h"
#include "Quillmast/model/platform/Keychain.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The user's keychain, in memory.
class MemoryKeychain : public Keychain
{
public:
    // The service and account are joined with a line break, so the pairs "ab", "c" and "a", "bc"
    // get different keys. An unknown pair gives nullopt, which differs from a stored empty secret.
    std::optional<QByteArray> password(const QString& service, const QString& account) const override
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_items.constFind(service + QLatin1Char('\n') + account);
        return found == m_items.cend() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    void setPassword(const QString& service, const QString& account, const QString&,
                     const QByteArray& secret) override
    {
        QMutexLocker lock(&m_mutex);
        m_items.insert(service + QLatin1Char('\n') + account, secret);
    }
    // remove returns the number of entries taken out, so the result is false when there was
    // nothing to remove.
    bool removePassword(const QString& service, const QString& account) override
    {
        QMutexLocker lock(&m_mutex);
        return m_items.remove(service + QLatin1Char('\n') + account) > 0;
    }
    // Items here carry no label.
    void setLabel(const QString&, const QString&, const QString&) override { }

private:
    // Mutable because password is const but still has to lock.
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
};

// One run of the application's remote editing: its window's manager, and
// what its launch offers. A second run gets a new runtime folder and a run
// id of its own; the state folder and the saved connections stay.
struct AppRun
{
    AppRun(test::ScriptedPrompter& prompter, RemoteEditRegistry& registry)
        : context{.prompter = &prompter}
        , manager({{&context, {}}, &activities, &notifications, RemoteEditManager::pollPeriod, &registry})
    {
    }

    // The manager receives the addresses of the three members above it. Declared last, it is built
    // after them and destroyed before them.
    WindowContext context;
    NotificationCenter notifications;
    ActivityManager activities{Clock::system(), nullptr, nullptr};
    RemoteEditManager manager;
};

class KeptRemoteEditsTest : public ::testing::Test
{
protected:
    // Saves the connection through the store instead of filling in a credential by hand, so the id
    // in m_credential is one the store can find again on the next start.
    KeptRemoteEditsTest()
        : m_server(std::make_shared<test::FaultyMemoryProvider>())
    {
        m_server->addFolder(QStringLiteral("/srv"));
        m_server->addFile(QStringLiteral("/srv/index.html"), "<p>old</p>");
        m_credential = m_store.saveSFTPCredential(QStringLiteral("Web"), QStringLiteral("web.example"), 22,
                                                  QStringLiteral("ann"), std::nullopt, std::nullopt,
                                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                  std::nullopt, QStringLiteral("/srv"));
    }

    // Edits index.html through the saved connection, saves the copy as an
    // editor would and quits before the poll sent it.
    QString editAndQuitUnsent(const QString& file = QStringLiteral("/srv/index.html"))
    {
        // Lives until the end of this method, so on return the first run is gone and just the
        // files on disk and the shared fixture objects remain.
        AppRun first(m_prompter, m_registry);
        // connectionOf ties the edit to the saved connection. Without that link a later start
        // couldn't tell which server the copy belongs to.
        const QString copy = QCoro::waitFor(first.manager.editRemote(
            m_server->stat(file), m_server, KeptRemoteEdits::connectionOf(m_credential)));
        QFile saved(copy);
        EXPECT_TRUE(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saved.write("<p>mine</p>");
        saved.close();
        // Leaves the access time alone and moves the modification time far into the future. A
        // write straight after the download could otherwise carry the same timestamp and not count
        // as a change.
        const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, PathCodec::encode(copy).constData(), later, 0), 0);
        // Button 1 quits in spite of the unsent file, so mayQuit gives true and the cleanup that
        // follows has to spare the copy.
        m_prompter.expect(QStringLiteral("An edited file hasn't been uploaded"), AlertAnswer::button(1));
        EXPECT_TRUE(QCoro::waitFor(first.manager.mayQuit()));
        first.manager.cleanup();
        return copy;
    }

    // The next start: a new runtime folder, the same state folder.
    void startAgain(AppRun& next)
    {
        // The runtime folder differs from the first run's, as after a new login, so a copy that is
        // found now can't have depended on the old one.
        qputenv("XDG_RUNTIME_DIR", PathCodec::encode(m_home.path() + QStringLiteral("/run-2")));
        // The callbacks record instead of acting: m_shown collects revealed paths and m_madeFor
        // the credentials a connection was made for. The factory hands back the same fake server
        // whatever the credential says, so m_madeFor is the proof of which connection was used, if
        // any.
        KeptRemoteEdits kept({&m_prompter,
                              nullptr,
                              &next.manager,
                              [this](const QString& path) { m_shown.append(path); },
                              {},
                              &m_store,
                              [this](const StoredCredential& credential) {
                                  m_madeFor.append(credential.id);
                                  return m_server;
                              },
                              QUuid::createUuid()});
        // kept is local to this method, so the offer has to finish before it goes out of scope.
        QCoro::waitFor(kept.offer());
    }

    QByteArray onServer() const
    {
        return m_server->contentOf(QStringLiteral("/srv/index.html")).value_or("");
    }

    // Declared first because m_defaults below asks AppPaths for its folder while the members are
    // being built.
    test::ScopedHome m_home;
    MemoryKeychain m_keychain;
    UserDefaults m_defaults{AppPaths::configDir() + QStringLiteral("/defaults.json")};
    // Works on the keychain and defaults above, so it must stay below them.
    KeychainConnectionStore m_store{m_keychain, m_defaults, Clock::system()};
    // An empty starting value; the constructor replaces it with the credential the store returns.
    StoredCredential m_credential{StoredCredential::CredentialType::sftp, {}, {}, 0, {}};
    std::shared_ptr<test::FaultyMemoryProvider> m_server;
    test::ScriptedPrompter m_prompter;
    RemoteEditRegistry m_registry;
    QStringList m_shown;
    QList<QUuid> m_madeFor;
};

TEST_F(KeptRemoteEditsTest, AnUnsentEditSurvivesTheLogoutAndUploadingItWritesTheServerFile)
{
    const QString copy = editAndQuitUnsent();
    EXPECT_TRUE(copy.startsWith(AppPaths::remoteEditDir() + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo::exists(copy));
    // The server still has the old text, which proves that the edit exists in the kept copy alone.
    EXPECT_EQ(onServer(), "<p>old</p>");

    AppRun next(m_prompter, m_registry);
    // Button 0 is Upload, the first of the titles checked below.
    m_prompter.expect(QStringLiteral("\"index.html\" Hasn't Been Uploaded"), AlertAnswer::button(0));
    startAgain(next);
    EXPECT_EQ(onServer(), "<p>mine</p>");
    // Reached through the saved connection it came from.
    EXPECT_EQ(m_madeFor, QList<QUuid>{m_credential.id});
    EXPECT_EQ(next.manager.pendingUploadCount(), 0);
    const Alert& offered = m_prompter.asked().last();
    EXPECT_EQ(offered.buttonTitles(), (QStringList{"Upload", "Show Copy", "Discard"}));
    EXPECT_TRUE(offered.informativeText.contains(AppPaths::remoteEditDir()));

    // Sent: quitting now asks nothing and removes the copy, and the start
    // after that offers nothing.
    EXPECT_TRUE(QCoro::waitFor(next.manager.mayQuit()));
    // After the upload the copy has no further use, so this cleanup deletes it, unlike the one in
    // editAndQuitUnsent.
    next.manager.cleanup();
    EXPECT_FALSE(QFileInfo::exists(copy));
    AppRun third(m_prompter, m_registry);
    startAgain(third);
    // No question was scripted for the third start, and the earlier ones must all have been asked
    // by now.
    EXPECT_TRUE(m_prompter.isDone());
}

TEST_F(KeptRemoteEditsTest, ShowRevealsTheCopyAndKeepsItForTheNextStart)
{
    const QString copy = editAndQuitUnsent();
    AppRun next(m_prompter, m_registry);
    // Button 1 is Show Copy, which decides nothing: the server file stays as it was and the next
    // start asks again.
    m_prompter.expect(QStringLiteral("\"index.html\" Hasn't Been Uploaded"), AlertAnswer::button(1));
    startAgain(next);
    EXPECT_EQ(m_shown, QStringList{copy});
    EXPECT_EQ(onServer(), "<p>old</p>");

    AppRun third(m_prompter, m_registry);
    // Closing the question without a choice must not be taken for Discard.
    m_prompter.expect(QStringLiteral("\"index.html\" Hasn't Been Uploaded"), AlertAnswer::dismissed());
    startAgain(third);
    EXPECT_TRUE(QFileInfo::exists(copy));
}

TEST_F(KeptRemoteEditsTest, DiscardRemovesTheCopyAndItsRecord)
{
    const QString copy = editAndQuitUnsent();
    // Worked out while the copy exists; both its folder and the record belonging to that folder
    // are checked after they are gone.
    const QString folder = QFileInfo(copy).path();
    ASSERT_TRUE(QFileInfo::exists(RemoteEditRecord::pathFor(folder)));
    AppRun next(m_prompter, m_registry);
    // Button 2 is Discard.
    m_prompter.expect(QStringLiteral("\"index.html\" Hasn't Been Uploaded"), AlertAnswer::button(2));
    startAgain(next);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(RemoteEditRecord::pathFor(folder)));
    EXPECT_EQ(onServer(), "<p>old</p>");
}

// A saved connection changed since to lead elsewhere must not get the file.
TEST_F(KeptRemoteEditsTest, AConnectionThatNowLeadsElsewhereGetsNothing)
{
    const QString copy = editAndQuitUnsent();
    StoredCredential moved = m_credential;
    // The id stays the same while the host changes, so looking up the id alone would still find a
    // connection.
    moved.host = QStringLiteral("other.example");
    m_store.updateCredential(moved);
    AppRun next(m_prompter, m_registry);
    // The user does choose Upload, so the refusal comes from the comparison with the recorded
    // connection, and a second alert reports it.
    m_prompter.expect(QStringLiteral("\"index.html\" Hasn't Been Uploaded"), AlertAnswer::button(0))
        .expect(QStringLiteral("Couldn't Upload \"index.html\""), AlertAnswer::button(0));
    startAgain(next);
    // Empty means the mismatch was noticed before a connection was made, so the other host isn't
    // even contacted.
    EXPECT_TRUE(m_madeFor.isEmpty());
    EXPECT_EQ(onServer(), "<p>old</p>");
    // The copy is the last place the edit exists, so a failed upload has to keep it.
    EXPECT_TRUE(QFileInfo::exists(copy));
}

TEST_F(KeptRemoteEditsTest, QuittingAsksOnceAboutTheUnsentEditsOfEveryWindow)
{
    m_server->addFile(QStringLiteral("/srv/about.html"), "<p>about</p>");
    // Two windows of one application: each has its own manager, and the shared registry is what
    // lets one of them know about the other's edits.
    AppRun left(m_prompter, m_registry);
    AppRun right(m_prompter, m_registry);
    int saves = 0;
    for (auto [run, file] : {std::pair{&left, "/srv/index.html"}, std::pair{&right, "/srv/about.html"}}) {
        const QString copy
            = QCoro::waitFor(run->manager.editRemote(m_server->stat(QString::fromUtf8(file)), m_server));
        QFile saved(copy);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saved.write("changed");
        saved.close();
        // saves is raised before use, so the two copies get the times 2000000001 and 2000000002,
        // both later than their downloads.
        const timespec later[2] = {{0, UTIME_OMIT}, {2000000000 + ++saves, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, PathCodec::encode(copy).constData(), later, 0), 0);
    }
    // Asked through the left window alone, the question counts the files of both. Button 0 keeps
    // the application open, so mayQuit gives false.
    m_prompter.expect(QStringLiteral("2 edited files haven't been uploaded"), AlertAnswer::button(0));
    EXPECT_FALSE(QCoro::waitFor(left.manager.mayQuit()));
    const Alert& asked = m_prompter.asked().last();
    EXPECT_TRUE(asked.informativeText.contains(QStringLiteral("\"index.html\"")));
    EXPECT_TRUE(asked.informativeText.contains(QStringLiteral("\"about.html\"")));
    EXPECT_TRUE(asked.informativeText.contains(AppPaths::remoteEditDir()));
}

}  // namespace
