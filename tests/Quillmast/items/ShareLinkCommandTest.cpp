/*
 * Checks the alerts about share links, the limits of a link's lifetime and the way from the
 * command to clipboard and browser. The fixture replaces those two with callbacks that record what
 * they get, and registers the command. A test switches the pane to a fake drive, puts the cursor
 * on doc.txt, scripts the alert and runs the command; the fake's link must then turn up among the
 * copied texts. A second fake adds links with a lifetime, which is passed in the command's
 * argument.
 */
#include "Quillmast/model/items/ShareLinkCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "TessalCore/core/ShareLinkProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TimedShareLinkAbility.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(ShareLinkCommand, ThePresignedAlertShowsTheExpiryItWasGivenAndTheLink)
{
    const QDateTime expiresAt(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    // The alert shows local time, so the expected text goes through the same conversion and
    // locale; the test then holds in any time zone.
    const QDateTime local = expiresAt.toLocalTime();

    const Alert alert
        = ShareLinkCommand::presignedAlert(QStringLiteral("https://b.example/k?X-Amz-Expires=60"), expiresAt);

    EXPECT_EQ(alert.title, QStringLiteral("Presigned URL Created"));
    EXPECT_EQ(alert.style, AlertStyle::informational);
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("Copied to clipboard. Expires ")
                  + QLocale().toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ")
                  + QLocale().toString(local.time(), QLocale::ShortFormat)
                  + QStringLiteral(".\n\nhttps://b.example/k?X-Amz-Expires=60"));
    EXPECT_EQ(alert.buttonTitles(), (QStringList{"OK", "Open in Browser"}));
}

TEST(ShareLinkCommand, OtherLinksAndFailuresSayWhatHappened)
{
    const Alert shared = ShareLinkCommand::sharedAlert(QStringLiteral("https://drive.example/s/1"));
    // The error is given just "Not connected"; the words "Connection failed: " expected below are
    // added on the way to the alert.
    const Alert failed = ShareLinkCommand::failureAlert(
        std::make_exception_ptr(TessalError::connectionFailed(QStringLiteral("Not connected"))));

    EXPECT_EQ(shared.title, QStringLiteral("Share Link Created"));
    EXPECT_EQ(shared.informativeText,
              QStringLiteral("The link has been copied to clipboard:\n\nhttps://drive.example/s/1"));
    EXPECT_EQ(shared.buttonTitles(), (QStringList{"OK", "Open in Browser"}));
    EXPECT_EQ(failed.title, QStringLiteral("Couldn't Create Share Link"));
    EXPECT_EQ(failed.informativeText, QStringLiteral("Connection failed: Not connected"));
}

// A drive that hands out whatever link the test gives it.
class SharingServer : public test::FakeListingProvider, public ShareLinkProvider
{
public:
    QString link;
    ShareLink createShareLink(const QString&, ShareAccessLevel accessLevel) override
    {
        // No expiry is filled in, and the access level goes back as asked.
        return {link, accessLevel, {}};
    }
    void revokeShareLink(const QString&) override { }
};

struct OpenLinkCase
{
    const char* link;
    bool opens;
};

class ShareLinkFixture : public test::PaneToolsFixture
{
protected:
    ShareLinkFixture()
    {
        m_drive->setFolder(
            "/drive", test::FakeFolder{{test::fileItem("doc.txt", 3, false, "/drive")}, nullptr, 0, nullptr});
        ShareLinkCommand::Services services;
        services.prompter = &m_prompter;
        services.copyText = [this](const QString& text) { m_copied.append(text); };
        services.openUrl = [this](const QUrl& url) { m_opened.append(url); };
        // Made here and not in a member initialiser, because the services have to be put together
        // first.
        m_command = std::make_unique<ShareLinkCommand>(*m_window, std::move(services));
        m_command->registerOn(m_registry);
    }

    std::shared_ptr<SharingServer> m_drive = std::make_shared<SharingServer>();
    std::unique_ptr<ShareLinkCommand> m_command;
    QStringList m_copied;
    QList<QUrl> m_opened;
};

class ShareLinkOpenTest : public ShareLinkFixture, public ::testing::WithParamInterface<OpenLinkCase>
{
};

TEST_P(ShareLinkOpenTest, TheLinkIsAlwaysCopiedButOnlyAWebAddressOpens)
{
    m_drive->link = QString::fromUtf8(GetParam().link);
    QCoro::waitFor(pane().switchProvider(m_drive, "/drive", std::nullopt, false));
    cursorOn(pane(), "doc.txt");
    // Button 1 is "Open in Browser", so opening is asked for in all five cases and the address
    // alone decides.
    m_prompter.expect("Share Link Created", AlertAnswer::button(1));

    run(CommandId::copyShareLink, [this] { return !m_copied.isEmpty(); });

    EXPECT_EQ(m_copied, QStringList{m_drive->link});
    EXPECT_EQ(m_opened.size(), GetParam().opens ? 1 : 0);
}

// Both http and https open. The file: and javascript: texts have a scheme, but not one for the
// web, and the last text has none.
INSTANTIATE_TEST_SUITE_P(Cases, ShareLinkOpenTest,
                         ::testing::Values(OpenLinkCase{"https://drive.example/s/1", true},
                                           OpenLinkCase{"http://drive.example/s/2", true},
                                           OpenLinkCase{"file:///etc/passwd", false},
                                           OpenLinkCase{"javascript:alert(1)", false},
                                           OpenLinkCase{"not a url at all", false}));

// A plain TEST_F on a parameterised fixture runs once and must not call GetParam().
TEST_F(ShareLinkOpenTest, ALifetimeIsForS3AloneAndMustBeOneToSevenDays)
{
    QCoro::waitFor(pane().switchProvider(m_drive, "/drive", std::nullopt, false));
    cursorOn(pane(), "doc.txt");
    CommandContext hour;
    hour.argument = "3600";

    EXPECT_TRUE(m_registry.isAvailable(CommandId::copyShareLink));
    // The drive declares no timed links, so the same command is unavailable as soon as a lifetime
    // is given.
    EXPECT_FALSE(m_registry.isAvailable(CommandId::copyShareLink, hour));
    // An empty argument means one day, 24 * 3600 = 86400 seconds. The upper limit is seven days, 7
    // * 86400 = 604800, which is itself allowed.
    EXPECT_EQ(ShareLinkCommand::lifetime(""), 86400.0);
    EXPECT_EQ(ShareLinkCommand::lifetime("604800"), 604800.0);
    // One second past the limit is refused, as are zero, a negative number, a unit letter and a
    // fraction.
    for (const char* refused : {"0", "-5", "604801", "1h", "3600.5"})
        EXPECT_EQ(ShareLinkCommand::lifetime(refused), std::nullopt) << refused;
}

// A store that is none of the built-in ones and makes links of a chosen lifetime.
class TimedSharingServer : public SharingServer, public TimedShareLinkAbility
{
public:
    QList<double> lifetimes;
    // Fixed and unrelated to the lifetime asked for, which is checked through the lifetimes list
    // instead.
    QDateTime expiresAt = QDateTime(QDate(2026, 5, 6), QTime(7, 8), Qt::UTC);

    TimedSharingServer() { declaredTraits.timedShareLinks = true; }
    ShareLink createTimedShareLink(const QString& path, double lifetime) override
    {
        lifetimes.append(lifetime);
        // The inherited link stays empty, so a copied store.example address proves that this call
        // made it.
        return {QStringLiteral("https://store.example") + path, ShareAccessLevel::viewer, expiresAt};
    }
};

struct TimedLinkCase
{
    const char* argument;
    double lifetime;
};

class TimedShareLinkTest : public ShareLinkFixture, public ::testing::WithParamInterface<TimedLinkCase>
{
protected:
    std::shared_ptr<TimedSharingServer> m_store = std::make_shared<TimedSharingServer>();
};

TEST_P(TimedShareLinkTest, AProviderWithTimedLinksMakesOneForTheChosenLifetimeAndSaysWhenItEnds)
{
    m_store->setFolder(
        "/drive", test::FakeFolder{{test::fileItem("doc.txt", 3, false, "/drive")}, nullptr, 0, nullptr});
    QCoro::waitFor(pane().switchProvider(m_store, "/drive", std::nullopt, false));
    cursorOn(pane(), "doc.txt");
    CommandContext context;
    context.argument = GetParam().argument;
    // Button 0 is "OK": the link is copied but nothing may open.
    m_prompter.expect("Presigned URL Created", AlertAnswer::button(0));

    // Runs through the registry with a context, because the lifetime travels in its argument.
    ASSERT_TRUE(m_registry.run(CommandId::copyShareLink, context));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone() && !m_copied.isEmpty(); }, 5000));

    EXPECT_EQ(m_store->lifetimes, QList<double>{GetParam().lifetime});
    EXPECT_EQ(m_copied, QStringList{"https://store.example/drive/doc.txt"});
    EXPECT_TRUE(m_opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, TimedShareLinkTest,
                         ::testing::Values(TimedLinkCase{"", 86400.0}, TimedLinkCase{"3600", 3600.0},
                                           TimedLinkCase{"604800", 604800.0}));

}  // namespace
