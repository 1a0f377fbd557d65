/*
 * Runs the share link command against an S3 server and checks the presigned link it copies, opens
 * and describes in its alert. SetUp seeds one object, connects a provider and registers the
 * command with callbacks that record instead of touching the clipboard or a browser. The test then
 * points the pane at the seeded folder, runs the command through the registry with a lifetime as
 * its argument, and compares the three outputs with each other.
 */
#include "Quillmast/model/items/ShareLinkCommand.h"

#include "TessalCore/s3/S3Provider.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"
#include "tests/support/S3Peer.h"

#include <QUrlQuery>

namespace {

// Pairs the argument given to the command with the number of seconds the link must be signed for.
struct LifetimeCase
{
    const char* argument;
    qint64 seconds;
};

// Against the private S3 server: each lifetime the menu offers reaches the
// presigner, and the default one serves an empty argument.
class S3ServerShareLinkTest : public test::PaneToolsFixture,
                              public ::testing::WithParamInterface<LifetimeCase>
{
protected:
    void SetUp() override
    {
        test::S3Peer& peer = test::S3Peer::shared();
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        // A prefix of its own keeps the objects of one case apart from those of the others on the
        // shared server.
        m_prefix = test::S3Peer::uniquePrefix("sharelink");
        ASSERT_TRUE(peer.seed(test::S3Peer::bucket(), m_prefix + "doc", 1)) << peer.failure().toStdString();
        m_s3 = std::make_shared<S3Provider>(S3ConnectionConfig::minio(
            peer.endpoint(), peer.accessKeyId(), peer.secretAccessKey(), test::S3Peer::bucket()));
        m_s3->connect();
        ShareLinkCommand::Services services;
        services.prompter = &m_prompter;
        services.copyText = [this](const QString& text) { m_copied.append(text); };
        services.openUrl = [this](const QUrl& url) { m_opened.append(url); };
        m_command = std::make_unique<ShareLinkCommand>(*m_window, std::move(services));
        m_command->registerOn(m_registry);
    }

    QString m_prefix;
    std::shared_ptr<S3Provider> m_s3;
    std::unique_ptr<ShareLinkCommand> m_command;
    QStringList m_copied;
    QList<QUrl> m_opened;
};

TEST_P(S3ServerShareLinkTest, TheChosenLifetimeSignsTheLinkAndTheAlertNamesItsEnd)
{
    // Dropping the prefix's last character leaves the folder's path without its trailing slash.
    const QString folder = "/" + m_prefix.chopped(1);
    QCoro::waitFor(pane().switchProvider(m_s3, folder, std::nullopt, false));
    // The listing arrives later; the row is negative until then, and the cursor can only be set on
    // a listed item.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(pane(), "doc00000") >= 0; }));
    cursorOn(pane(), "doc00000");
    m_prompter.expect("Presigned URL Created", AlertAnswer::button(1));
    // Taken before the command runs, so that this time and the one taken afterwards enclose the
    // moment of signing.
    const QDateTime before = QDateTime::currentDateTime();
    CommandContext context;
    context.argument = QString::fromUtf8(GetParam().argument);

    ASSERT_TRUE(m_registry.run(CommandId::copyShareLink, context));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone() && !m_opened.isEmpty(); }));

    ASSERT_EQ(m_copied.size(), 1);
    const QUrl link(m_copied.first());
    // X-Amz-Expires is the signed query parameter that carries the lifetime in seconds.
    EXPECT_EQ(QUrlQuery(link).queryItemValue("X-Amz-Expires"), QString::number(GetParam().seconds));
    EXPECT_TRUE(link.path().endsWith("/doc00000"));
    EXPECT_EQ(m_opened.first(), QUrl::fromEncoded(m_copied.first().toUtf8()));
    // The day the link ends, as the alert writes it; the clock may pass midnight meanwhile.
    const QString text = m_prompter.asked().first().informativeText;
    const QDateTime after = QDateTime::currentDateTime();
    // With 3600 seconds, a start at 22:59:59 ends the same day and one at 23:00:00 the next, so
    // both dates are accepted.
    const QString earliest
        = QLocale().toString(before.addSecs(GetParam().seconds).date(), QLocale::LongFormat);
    const QString latest = QLocale().toString(after.addSecs(GetParam().seconds).date(), QLocale::LongFormat);
    EXPECT_TRUE(text.startsWith("Copied to clipboard. Expires " + earliest)
                || text.startsWith("Copied to clipboard. Expires " + latest))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n\n" + m_copied.first()));
}

// The numbered lifetimes are 1 hour, 6 hours, 1 day and 7 days.
INSTANTIATE_TEST_SUITE_P(Lifetimes, S3ServerShareLinkTest,
                         ::testing::Values(LifetimeCase{"3600", 3600}, LifetimeCase{"21600", 21600},
                                           LifetimeCase{"86400", 86400}, LifetimeCase{"604800", 604800},
                                           LifetimeCase{"", 86400}));

}  // namespace
