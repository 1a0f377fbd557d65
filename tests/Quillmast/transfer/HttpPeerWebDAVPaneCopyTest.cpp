#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/PeerRequired.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// F5 between a local pane and a pane on the private Apache's WebDAV area,
// through the window's batch and the real engine, as the user gives it.

namespace {

QCoro::Task<> noWait(std::chrono::milliseconds)
{
    co_return;
}

// The requests of one method that Apache logged, as "target status
// content-length transfer-encoding".
QStringList logged(const QStringList& requests, const QString& method)
{
    QStringList lines;
    for (const QString& line : requests) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() == 6 && fields.first() == method)
            lines << QStringList{fields[1].section(QLatin1Char('/'), -1), fields[3], fields[4], fields[5]}
                         .join(QLatin1Char(' '));
    }
    return lines;
}

class HttpPeerWebDAVPaneCopy : public test::MenuFixture
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
        m_window = makeWindow();
        m_commands = std::make_unique<BatchCommands>(*m_window, services());
    }

    WindowContext services()
    {
        return {&m_prompter, &m_progress, &m_defaults, &m_sizes, &m_activities, &m_queue,
                &m_undo,     &m_log,      &m_engine,   nullptr,  &noWait,       nullptr};
    }

    // A pane's own connection to the session's area.
    std::shared_ptr<WebDAVProvider> server()
    {
        auto provider
            = std::make_shared<WebDAVProvider>(m_session.provider().connectionConfig(), QStringLiteral("/"),
                                               WebDAVProviderEnvironment{&m_session.http()});
        provider->connect();
        return provider;
    }

    void show(PaneManager& pane, const ProviderRef& provider, const QString& folder)
    {
        QCoro::waitFor(pane.switchProvider(provider, folder, std::nullopt, false));
    }

    // F5 of the left pane's item with this name into the right pane.
    void copy(const QString& name)
    {
        PaneManager& source = m_window->leftPaneManager();
        const int row = rowOf(source, name);
        ASSERT_GE(row, 0) << name.toStdString();
        QCoro::waitFor(m_commands->copySelectedToOtherPane(
            {QList<FileItem>{source.filteredItems().at(row)}, std::nullopt, {}, false}));
        EXPECT_EQ(m_activities.activities().first().status, ActivityStatus::completed);
    }

    QString at(const QString& name) const { return m_session.folder() + QLatin1Char('/') + name; }

    // Apache logs a request after it has answered it: the requests of the
    // test's folder once the log holds the one the test waits for.
    QStringList requestsOnceLogged(const QString& method, const QString& expected)
    {
        QStringList requests;
        (void)QTest::qWaitFor(
            [&] {
                requests = m_session.requestsLogged();
                return !logged(requests, method).filter(expected).isEmpty();
            },
            60000);
        return requests;
    }

    test::WebDAVPeerSession m_session{QStringLiteral("basic")};
    test::ScriptedPrompter m_prompter;
    test::RecordingProgress m_progress;
    OperationHistoryManager m_history{m_dir("history.json"), m_clock};
    ActivityManager m_activities{m_clock, &m_history, nullptr};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_log{m_dir("diagnostic.log"), &m_defaults, m_clock};
    TransferEngine m_engine{m_defaults, m_log};
    std::unique_ptr<DualPaneController> m_window;
    std::unique_ptr<BatchCommands> m_commands;
};

TEST_F(HttpPeerWebDAVPaneCopy, F5ToTheServerAndBackIsByteForByteAndUploadsWithItsLength)
{
    // Several buffers long, no byte pattern that lines up with them.
    QByteArray content(3 * 1024 * 1024 + 11, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = content.data();
    for (qsizetype i = 0; i < content.size(); ++i)
        out[i] = char((i * 7919) >> 5);
    const QString up = m_home.path() + QStringLiteral("/up");
    const QString down = m_home.path() + QStringLiteral("/down");
    QDir().mkpath(up);
    QDir().mkpath(down);
    QFile original(up + QStringLiteral("/payload one.bin"));
    ASSERT_TRUE(original.open(QIODevice::WriteOnly));
    original.write(content);
    original.close();
    const auto local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    const std::shared_ptr<WebDAVProvider> dav = server();

    show(m_window->leftPaneManager(), local, up);
    show(m_window->rightPaneManager(), dav, m_session.folder());
    copy(QStringLiteral("payload one.bin"));
    show(m_window->leftPaneManager(), dav, m_session.folder());
    show(m_window->rightPaneManager(), local, down);
    copy(QStringLiteral("payload one.bin"));

    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"),
                                {original.fileName(), down + QStringLiteral("/payload one.bin")}),
              0);
    // One PUT with the file's length, not chunked, beside the target, which
    // a MOVE then puts in place; an answered challenge before it would have
    // sent the same.
    const QString length = QString::number(content.size());
    const QStringList requests = requestsOnceLogged(QStringLiteral("MOVE"), QStringLiteral("201"));
    const QStringList puts = logged(requests, QStringLiteral("PUT"));
    const QRegularExpression created(QStringLiteral("^\\.qm-upload-[0-9a-f]{12} 201 ") + length
                                     + QStringLiteral(" -$"));
    EXPECT_EQ(puts.filter(created).size(), 1) << puts.join(QLatin1Char('\n')).toStdString();
    for (const QString& put : puts)
        EXPECT_EQ(put.section(QLatin1Char(' '), 2), length + QStringLiteral(" -")) << put.toStdString();
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(HttpPeerWebDAVPaneCopy, F5BetweenTwoPanesOfOneServerCopiesOnTheServer)
{
    const std::shared_ptr<WebDAVProvider> left = server();
    const std::shared_ptr<WebDAVProvider> right = server();
    left->write(at(QStringLiteral("f.txt")), "served twice", false);
    left->mkdir(at(QStringLiteral("sub")), false);

    show(m_window->leftPaneManager(), left, m_session.folder());
    show(m_window->rightPaneManager(), right, at(QStringLiteral("sub")));
    copy(QStringLiteral("f.txt"));

    // No body goes with the COPY.
    const QStringList requests = requestsOnceLogged(QStringLiteral("COPY"), QStringLiteral("f.txt 201 - -"));
    EXPECT_EQ(logged(requests, QStringLiteral("COPY")), QStringList{"f.txt 201 - -"})
        << requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged(requests, QStringLiteral("GET")).isEmpty())
        << requests.join(QLatin1Char('\n')).toStdString();
    // The one PUT that wrote the original.
    EXPECT_EQ(logged(requests, QStringLiteral("PUT")).size(), 1)
        << requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(right->read(at(QStringLiteral("sub/f.txt"))), QByteArray("served twice"));
}

}  // namespace
