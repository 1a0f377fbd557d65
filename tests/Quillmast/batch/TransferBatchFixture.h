/*
 * Builds the copy and move commands of a window on a private home, where questions, waits, sounds,
 * progress and the privileged helper are scripted or recorded and the real engine does the
 * transfers that no queued step fails. The members are themselves the services given to the
 * commands: a test sets them up, runs copy or move, and then reads the same members to see what
 * happened.
 */
#pragma once

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/batch/TransferHolds.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/batch/FakeAdminClient.h"
#include "tests/Quillmast/batch/FileStates.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/batch/ScriptedTransfer.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/Quillmast/theme/RecordingSounds.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

// Two panes on a private home: the left one, active, holds "a.txt",
// "b.txt" (both "text"), "sub" with "inner.txt" and "empty"; the right one
// shows the empty folder "dest".
class TransferBatchTest : public MenuFixture
{
public:
    // Uses lstat, which does not follow links, so a link whose target is gone still counts as
    // existing.
    static bool exists(const QString& path)
    {
        struct stat info;
        return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened gives "<missing>", so a comparison with the expected text
        // fails visibly instead of matching an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        // A failed assertion here ends this function but not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    static QCoro::Task<> recordPause(QStringList* events, std::chrono::milliseconds duration)
    {
        // A wait of any length other than 100 ms is written as "pause?", so a test that counts
        // "pause" does not count it. No real time passes either way.
        events->append(duration == std::chrono::milliseconds(100) ? QStringLiteral("pause")
                                                                  : QStringLiteral("pause?"));
        co_return;
    }

protected:
    TransferBatchTest()
        : m_window(makeWindow())
    {
        QDir(m_home.path()).mkpath("dest");
        // The folder has to exist before the pane opens it, and waiting here means the right pane
        // shows it before a test body starts.
        QCoro::waitFor(target().navigate(home("dest")));
        m_commands.registerOn(m_registry);
        QObject::connect(m_window.get(), &DualPaneController::temporaryMessageRequested,
                         [this](const QString& message, std::chrono::milliseconds duration) {
                             // Holds for each message in each test of this fixture, not just for
                             // those that look at the status lines.
                             EXPECT_EQ(duration, std::chrono::seconds(4));
                             m_statusLines.append(message);
                         });
    }

    PaneManager& source() { return m_window->leftPaneManager(); }
    PaneManager& target() { return m_window->rightPaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    QString dest(const QString& name) const { return home("dest/" + name); }
    // The name must be in the left pane's current listing; a file written after that listing needs
    // a refresh first.
    FileItem row(const QString& name) { return source().filteredItems().at(rowOf(source(), name)); }
    QList<FileItem> rows(const QStringList& names)
    {
        QList<FileItem> items;
        for (const QString& name : names)
            items.append(row(name));
        return items;
    }
    WindowContext services()
    {
        WindowContext services{
            &m_prompter,
            &m_progress,
            &m_defaults,
            &m_sizes,
            &m_activities,
            &m_queue,
            &m_undo,
            &m_log,
            &m_transfer,
            &m_admin,
            [this](std::chrono::milliseconds d) { return recordPause(&m_progress.events, d); },
            nullptr};
        // Progress reports are timed by this ticking clock, while the history, activities and undo
        // use m_clock.
        services.clock = &m_reportClock;
        services.sounds = &m_sounds;
        services.holds = &m_holds;
        return services;
    }
    QStringList copy(const QStringList& names)
    {
        // The last value is false, and tests that come this way script no "Copy ...?" question;
        // those that want it call the command without a request or run it from the registry. The
        // paths returned are those the items really got.
        return QCoro::waitFor(m_commands.copySelectedToOtherPane({rows(names), std::nullopt, {}, false}));
    }
    void move(const QStringList& names)
    {
        QCoro::waitFor(m_commands.moveSelectedToOtherPane({rows(names), std::nullopt, {}, false}));
    }
    // Needs at least one recorded activity, as first() must not be called on an empty list. After
    // several batches this is the newest.
    ActivityItem lastActivity() const { return m_activities.activities().first(); }
    QString logText()
    {
        // The log is read back from its file, so pending lines have to be written out first.
        m_log.flush();
        return QString::fromUtf8(contents(m_dir("diagnostic.log")));
    }

    ScriptedPrompter m_prompter;
    RecordingProgress m_progress;
    OperationHistoryManager m_history{m_dir("history.json"), m_clock};
    ActivityManager m_activities{m_clock, &m_history, nullptr};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_log{m_dir("diagnostic.log"), &m_defaults, m_clock};
    ScriptedTransfer m_transfer{m_defaults, m_log};
    FakeAdminClient m_admin;
    TransferHolds m_holds;
    // Read once per progress report: as if every report came a millisecond
    // after the one before, whatever the machine's speed.
    TickingClock m_reportClock{std::chrono::milliseconds(1)};
    RecordingSounds m_sounds;
    // What the window's status bar was asked to show, in order.
    QStringList m_statusLines;
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    // Has to stay below m_window and the members services() points to: members are built in this
    // order and destroyed in reverse, so the commands never outlive what they use.
    BatchCommands m_commands{*m_window, services()};
};

}  // namespace test
