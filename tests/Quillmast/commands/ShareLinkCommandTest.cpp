/*
 * Checks the alerts built for a presigned URL, a shared link and a failure by calling the builders
 * directly and comparing titles, texts and buttons.
 */
#include "Quillmast/model/commands/ShareLinkCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "TessalCore/core/TessalError.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(ShareLinkCommand, ThePresignedAlertShowsTheExpiryItWasGivenAndTheLink)
{
    // Given in UTC but expected in local time. Both sides use the machine's time zone and locale,
    // so the test holds wherever it runs.
    const QDateTime expiresAt(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    const QDateTime local = expiresAt.toLocalTime();

    // The link itself says 60 seconds, while the alert must show the time passed beside it; the
    // expiry is not worked out from the URL.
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
    // The builder takes an exception pointer, as a catch block would have. The "Connection failed:
    // " prefix expected below comes from the error's own text.
    const Alert failed = ShareLinkCommand::failureAlert(
        std::make_exception_ptr(TessalError::connectionFailed(QStringLiteral("Not connected"))));

    EXPECT_EQ(shared.title, QStringLiteral("Share Link Created"));
    EXPECT_EQ(shared.informativeText,
              QStringLiteral("The link has been copied to clipboard:\n\nhttps://drive.example/s/1"));
    EXPECT_EQ(shared.buttonTitles(), (QStringList{"OK", "Open in Browser"}));
    EXPECT_EQ(failed.title, QStringLiteral("Couldn't Create Share Link"));
    EXPECT_EQ(failed.informativeText, QStringLiteral("Connection failed: Not connected"));
}

}  // namespace
