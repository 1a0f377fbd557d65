/*
 * Checks the round trip of a remote file: it is copied to a local folder, edited there and written
 * back by a poll. The fixture wires a manager to an in-memory server, a scripted prompter and real
 * activity and notification objects, so a test can look at the server's content, the answers asked
 * for and the uploads announced. The usual order is edit(), save(), the expected prompt, then
 * poll(), since the prompt is raised while the poll runs. Quitting and cleanup are judged by what
 * has not reached the server yet.
 */
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/app/WindowContext.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A fake server's file edited through its local copy; the test saves the
// copy as an editor would and runs the poll itself, so no timer is waited for.
class RemoteEditManagerTest : public ::testing::Test
{
protected:
    // The manager is given pointers to the context, the activities and the notifications, so those
    // members are declared before m_manager and outlive it.
    RemoteEditManagerTest()
        : m_server(std::make_shared<test::FaultyMemoryProvider>())
        , m_activities(Clock::system(), nullptr, nullptr)
        , m_manager(std::make_unique<RemoteEditManager>(RemoteEditManager::Services{
              {&m_context, [this] { return m_root(QStringLiteral("Quillmast-RemoteEdit")); }},
              &m_activities,
              &m_notifications}))
    {
        m_server->addFolder(QStringLiteral("/srv"));
        m_server->addFolder(QStringLiteral("/srv/site"));
        m_server->addFile(QStringLiteral("/srv/site/index.html"), "<p>old</p>");
        // Collects the path from each upload notification, which lets a test count the uploads as
        // well as see which file they were for.
        m_uploads = m_notifications.addObserver(
            RemoteEditManager::remoteFileDidUpload, nullptr, [this](const Notification& notification) {
                m_uploaded.append(notification.userInfo.value(QStringLiteral("path")).toString());
            });
    }

    // Runs the whole download and returns the path of the local copy. The item is read from the
    // server anew on each call, so a second call starts from the file as it is then.
    QString edit()
    {
        const FileItem item = m_server->stat(QStringLiteral("/srv/site/index.html"));
        return QCoro::waitFor(m_manager->editRemote(item, m_server));
    }
    // Writes the copy and moves its date on, as an editor's save does.
    void save(const QString& copy, const QByteArray& content)
    {
        // The ASSERT macros return from this helper only, which is why it must be void; the
        // calling test goes on after a failure here.
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        ++m_saves;
        // The access time is left alone and the modification time is set by hand: 2000000010 for
        // the first save, 2000000020 for the second. Two saves made within the same clock tick
        // therefore still have different dates.
        const timespec times[2] = {{0, UTIME_OMIT}, {2000000000 + m_saves * 10, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, PathCodec::encode(copy).constData(), times, 0), 0);
    }
    void poll() { QCoro::waitFor(m_manager->poll()); }
    // A file missing from the server reads as empty here, so comparisons need no separate check
    // for it.
    QByteArray onServer() const
    {
        return m_server->contentOf(QStringLiteral("/srv/site/index.html")).value_or("");
    }

    test::TempDir m_root;
    std::shared_ptr<test::FaultyMemoryProvider> m_server;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .tempRoot = [this] { return m_root.path(); }};
    NotificationCenter m_notifications;
    ActivityManager m_activities;
    std::unique_ptr<RemoteEditManager> m_manager;
    NotificationToken m_uploads;
    QStringList m_uploaded;
    int m_saves = 0;
};

TEST_F(RemoteEditManagerTest, ASavedCopyIsWrittenBackEachTimeItChanges)
{
    const QString copy = edit();
    // The copy lies below the temporary root and keeps the remote file's own name as its last
    // part.
    EXPECT_TRUE(copy.startsWith(m_root(QStringLiteral("Quillmast-RemoteEdit/"))));
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/index.html")));

    save(copy, "<p>new</p>");
    poll();
    EXPECT_EQ(onServer(), "<p>new</p>");
    EXPECT_EQ(m_uploaded, QStringList{QStringLiteral("/srv/site/index.html")});
    ASSERT_EQ(m_activities.activities().size(), 1);
    EXPECT_EQ(m_activities.activities().at(0).operation, QStringLiteral("Upload"));
    EXPECT_EQ(m_activities.activities().at(0).status, ActivityStatus::completed);

    // The session outlives its first upload: the same copy is saved again without another edit().
    save(copy, "<p>newer</p>");
    poll();
    EXPECT_EQ(onServer(), "<p>newer</p>");
    EXPECT_EQ(m_uploaded.size(), 2);
    EXPECT_EQ(m_manager->pendingUploadCount(), 0);
}

TEST_F(RemoteEditManagerTest, ASaveThatChangedNothingUploadsNothing)
{
    const QString copy = edit();
    // Same bytes as on the server but a later date, so a new date alone must not cause a write, a
    // notification or an activity.
    save(copy, "<p>old</p>");
    poll();
    EXPECT_TRUE(m_uploaded.isEmpty());
    EXPECT_TRUE(m_activities.activities().isEmpty());
    EXPECT_EQ(m_server->writeCount(), 0);
}

TEST_F(RemoteEditManagerTest, AChangeOnTheServerMeanwhileAsksBeforeWritingBack)
{
    const QString copy = edit();
    // Replaces the server's file after the copy was made, so what the session downloaded is no
    // longer what the server holds.
    m_server->addFile(QStringLiteral("/srv/site/index.html"), "<p>a colleague's</p>");
    save(copy, "<p>mine</p>");
    // Button 1 keeps the server's version, and button 0 further down overwrites it with the copy.
    m_prompter.expect(QStringLiteral("\"index.html\" Changed on the Server"), AlertAnswer::button(1));
    poll();
    EXPECT_EQ(onServer(), "<p>a colleague's</p>");
    // Declined: the change is only in the copy, so quitting asks.
    EXPECT_EQ(m_manager->pendingUploadCount(), 1);

    // Declining did not end the session: the next save is noticed and the question comes up again,
    // because the server's file still differs from the one downloaded.
    save(copy, "<p>mine, again</p>");
    m_prompter.expect(QStringLiteral("\"index.html\" Changed on the Server"), AlertAnswer::button(0));
    poll();
    EXPECT_EQ(onServer(), "<p>mine, again</p>");
    EXPECT_EQ(m_manager->pendingUploadCount(), 0);
}

TEST_F(RemoteEditManagerTest, AFailedUploadIsShownAndTheNextSaveUploadsAgain)
{
    const QString copy = edit();
    // One write fails and later ones succeed, so the second save below gets through without any
    // further setup.
    m_server->failWrite(1);
    save(copy, "<p>lost?</p>");
    m_prompter.expect(QStringLiteral("Couldn't Upload \"index.html\""), AlertAnswer::button(1));
    poll();
    EXPECT_EQ(onServer(), "<p>old</p>");
    EXPECT_EQ(m_activities.activities().at(0).status, ActivityStatus::failed);
    EXPECT_EQ(m_manager->pendingUploadCount(), 1);

    // With an upload outstanding, mayQuit asks first; button 0 makes it answer false.
    m_prompter.expect(QStringLiteral("An edited file hasn't been uploaded"), AlertAnswer::button(0));
    EXPECT_FALSE(QCoro::waitFor(m_manager->mayQuit()));

    save(copy, "<p>kept</p>");
    poll();
    EXPECT_EQ(onServer(), "<p>kept</p>");
    // Nothing is pending any more, so no prompt is scripted for this second call.
    EXPECT_TRUE(QCoro::waitFor(m_manager->mayQuit()));
}

TEST_F(RemoteEditManagerTest, TryAgainRetriesTheFailedUpload)
{
    const QString copy = edit();
    m_server->failWrite(1);
    save(copy, "<p>retried</p>");
    // Button 0 repeats the upload within the same poll. The single failure set above is used up by
    // the first attempt, so the repeat succeeds and one poll() is enough.
    m_prompter.expect(QStringLiteral("Couldn't Upload \"index.html\""), AlertAnswer::button(0));
    poll();
    EXPECT_EQ(onServer(), "<p>retried</p>");
}

TEST_F(RemoteEditManagerTest, ASessionReconnectsItsProviderAfterThePaneLetItGo)
{
    const QString copy = edit();
    // The upload has to bring the connection back by itself, as nothing in the test reconnects the
    // provider.
    m_server->disconnect();
    save(copy, "<p>after disconnect</p>");
    poll();
    EXPECT_TRUE(m_server->isConnected());
    EXPECT_EQ(onServer(), "<p>after disconnect</p>");
}

TEST_F(RemoteEditManagerTest, QuittingRemovesOnlyTheCopiesTheServerHasInFull)
{
    const QString sent = edit();
    // Editing the same file twice gives two separate copies in folders of their own; otherwise
    // removing the first one's folder below would take the unsent copy with it.
    const QString unsent = edit();
    save(unsent, "<p>not polled yet</p>");
    // A save counts as pending as soon as the copy differs, even before a poll has seen it.
    EXPECT_EQ(m_manager->pendingUploadCount(), 1);
    m_manager->cleanup();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(sent).path()));
    EXPECT_TRUE(QFileInfo::exists(unsent));
    // Sessions end for both copies, including the one whose file stays on disk.
    EXPECT_EQ(m_manager->sessionCount(), 0);
}

TEST_F(RemoteEditManagerTest, ACopyThatCannotBeMadeStartsNoSession)
{
    FileItem item = m_server->stat(QStringLiteral("/srv/site/index.html"));
    // Starts from a valid item and only then points it at a path the server lacks, so the failure
    // comes from making the copy and not from the stat above.
    item.setPath(QStringLiteral("/srv/site/missing.html"));
    // Caught inside a coroutine: waitFor does not carry an exception out.
    auto attempt = [&]() -> QCoro::Task<bool> {
        auto editing = m_manager->editRemote(item, m_server);
        try {
            co_await editing;
        } catch (const TessalError& error) {
            co_return error.kind() == TessalError::Kind::notFound;
        }
        // Reached only if the copy was made after all, which fails the test.
        co_return false;
    };
    // The coroutine uses the lambda's captures while it runs, so the lambda has a name and stays
    // alive until waitFor returns.
    EXPECT_TRUE(QCoro::waitFor(attempt()));
    EXPECT_EQ(m_manager->sessionCount(), 0);
}

}  // namespace
