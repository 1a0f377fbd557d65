/*
 * Checks that network, S3, platform, archive, ZIP and OAuth failures can all be caught as
 * TessalError, with kind, cause, text and subject readable through that base. A table throws each
 * failure and inspects what arrives. Other tests look from the opposite side: a handler for a
 * derived class still takes its own errors and leaves the rest alone. The remaining ones cover how
 * a lost connection is recognised and where the subject comes from.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ZipCentralDirectory.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/oauth/OAuthError.h"
#include "TessalCore/platform/PlatformException.h"
#include "TessalCore/s3/S3Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// A failure the library passes on: what a caller catching TessalError reads.
struct CauseCase
{
    const char* label;
    // Throws the failure as its own class. Keeping a TessalError by value here would slice off the
    // derived part, and the test would no longer show that the derived class is caught through its
    // base.
    std::function<void()> raise;
    TessalError::Kind kind;
    QString domain;
    QString description;
    QString subject;
};

// Without this GoogleTest would print a failing case as raw bytes, having no printer for the
// struct.
void PrintTo(const CauseCase& cause, std::ostream* os)
{
    *os << cause.label;
}

class TessalErrorCauseTest : public ::testing::TestWithParam<CauseCase>
{
};

TEST_P(TessalErrorCauseTest, IsCaughtAsTessalErrorWithItsCause)
{
    const CauseCase& cause = GetParam();
    try {
        cause.raise();
        // FAIL() records the failure and returns from the test without throwing, so the handler
        // below does not run.
        FAIL() << "nothing thrown";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), cause.kind);
        // Must stop the test when empty, as the next line reads through the optional.
        ASSERT_TRUE(error.underlying().has_value());
        EXPECT_EQ(error.underlying()->domain, cause.domain);
        EXPECT_EQ(error.errorDescription(), cause.description);
        // what() has to carry the same text as errorDescription(), encoded as UTF-8. The temporary
        // byte array lives until the comparison is done.
        EXPECT_STREQ(error.what(), cause.description.toUtf8().constData());
        EXPECT_EQ(error.subject(), cause.subject);
    }
}

// A network failure and a cancelled OAuth flow have kinds of their own; the other rows come out as
// unknown and are told apart by their domain. The Platform row takes its expected text from an
// equal error, so the wording for EACCES is not fixed here. Rows ending in {} expect an empty
// subject, as those failures name no path or host.
INSTANTIATE_TEST_SUITE_P(
    Causes, TessalErrorCauseTest,
    ::testing::Values(
        CauseCase{
            "Network",
            [] { throw NetworkError(NetworkError::Code::cannotConnectToHost, QStringLiteral("s3.example")); },
            TessalError::Kind::networkError, NetworkError::domain,
            QStringLiteral("Cannot connect to s3.example"), QStringLiteral("s3.example")},
        CauseCase{"S3",
                  [] {
                      // Bucket and key are joined by a slash to form the subject: "photos" and
                      // "2024/a.jpg" become "photos/2024/a.jpg". The description holds that
                      // subject with the code and the HTTP status.
                      throw S3Error(QStringLiteral("NoSuchKey"), 404, QStringLiteral("photos"),
                                    QStringLiteral("2024/a.jpg"));
                  },
                  TessalError::Kind::unknown, QStringLiteral("S3"),
                  QStringLiteral("S3 refused the request for photos/2024/a.jpg: NoSuchKey (HTTP 404)"),
                  QStringLiteral("photos/2024/a.jpg")},
        CauseCase{"Platform",
                  [] { throw PlatformException(PlatformError::fromErrno(EACCES, QStringLiteral("/srv/x"))); },
                  TessalError::Kind::unknown, PlatformError::posixDomain,
                  PlatformError::fromErrno(EACCES, QStringLiteral("/srv/x")).localizedDescription(),
                  QStringLiteral("/srv/x")},
        CauseCase{"Archive",
                  [] { throw ArchiveError::creationFailed(QStringLiteral("zip said no"), 12); },
                  TessalError::Kind::unknown,
                  ArchiveError::domain,
                  QStringLiteral("Failed to create archive: zip said no"),
                  {}},
        CauseCase{"ArchiveTool",
                  [] { throw ArchiveError::sevenZipNotAvailable(); },
                  TessalError::Kind::unknown,
                  ArchiveError::domain,
                  QStringLiteral("7z is not available. Install it with: sudo apt install p7zip-full"),
                  {}},
        CauseCase{"ZipDamaged",
                  [] { throw ZipCentralDirectory::Damaged("End of central directory not found"); },
                  TessalError::Kind::unknown,
                  QStringLiteral("ZIP"),
                  QStringLiteral("End of central directory not found"),
                  {}},
        CauseCase{"OAuth",
                  [] { throw OAuthError::serverError(502, std::nullopt); },
                  TessalError::Kind::unknown,
                  OAuthError::domain,
                  QStringLiteral("Server error 502: Unknown"),
                  {}},
        CauseCase{"OAuthCancelled",
                  [] { throw OAuthError::cancelled(); },
                  TessalError::Kind::operationCancelled,
                  OAuthError::domain,
                  QStringLiteral("OAuth flow was cancelled"),
                  {}}));

// The cases of their own stay readable, and an earlier catch of them still
// comes first.
TEST(TessalErrorFamilyTest, AnArchiveOrOAuthCatchKeepsItsOwnCase)
{
    // Handlers are tried from top to bottom and the first match wins, so the derived classes have
    // to stand before TessalError. The other way round, each case below would come out as
    // "library".
    const auto caseOf = [](const std::function<void()>& raise) -> QString {
        try {
            raise();
        } catch (const ArchiveError& error) {
            return error.kind() == ArchiveError::Kind::incorrectPassword ? QStringLiteral("archive password")
                                                                         : QStringLiteral("archive");
        } catch (const OAuthError& error) {
            return error.isCancel() ? QStringLiteral("oauth cancel") : QStringLiteral("oauth");
        } catch (const TessalError&) {
            return QStringLiteral("library");
        }
        // Reached only when raise() returns without throwing; the empty string matches none of the
        // expected answers.
        return {};
    };
    EXPECT_EQ(caseOf([] { throw ArchiveError::incorrectPassword(); }), QStringLiteral("archive password"));
    EXPECT_EQ(caseOf([] { throw ArchiveError::archiveNotFound(); }), QStringLiteral("archive"));
    EXPECT_EQ(caseOf([] { throw OAuthError::cancelled(); }), QStringLiteral("oauth cancel"));
    EXPECT_EQ(caseOf([] { throw OAuthError::invalidState(); }), QStringLiteral("oauth"));
    // A cancellation thrown as a plain TessalError goes to the last handler and not to the OAuth
    // one.
    EXPECT_EQ(caseOf([] { throw TessalError::operationCancelled(); }), QStringLiteral("library"));
}

TEST(TessalErrorFamilyTest, ArchiveAndOAuthErrorsAreNoLostConnection)
{
    // Code that asks this through the base class must not take a failed extraction or a callback
    // that timed out for a dropped connection.
    EXPECT_FALSE(ArchiveError::extractionFailed(QStringLiteral("x")).isConnectionLoss());
    EXPECT_FALSE(OAuthError::callbackTimeout().isConnectionLoss());
}

TEST(TessalErrorFamilyTest, ANetworkCatchStillCatchesOnlyNetworkErrors)
{
    // True only for a NetworkError with the code timedOut; another TessalError, or no throw at
    // all, gives false.
    const auto caughtAsNetwork = [](const std::function<void()>& raise) {
        try {
            raise();
        } catch (const NetworkError& error) {
            return error.code() == NetworkError::Code::timedOut;
        } catch (const TessalError&) {
            return false;
        }
        return false;
    };
    EXPECT_TRUE(
        caughtAsNetwork([] { throw NetworkError(NetworkError::Code::timedOut, QStringLiteral("h")); }));
    // The library's own timeout is not a NetworkError, so code that catches NetworkError alone
    // will miss it.
    EXPECT_FALSE(caughtAsNetwork([] { throw TessalError::timeout(); }));
}

TEST(TessalErrorFamilyTest, APlatformCatchDoesNotTakeTheLibrarysOwnCases)
{
    // Set only in the first handler. The empty TessalError handler is where the error should land,
    // and without it the exception would leave the test and fail it.
    bool caughtAsPlatform = false;
    try {
        throw TessalError::notFound(QStringLiteral("/a"));
    } catch (const PlatformException&) {
        caughtAsPlatform = true;
    } catch (const TessalError&) {
    }
    EXPECT_FALSE(caughtAsPlatform);
}

TEST(TessalErrorFamilyTest, ALostConnectionIsOneWhateverForm)
{
    const NetworkError lost(NetworkError::Code::networkConnectionLost, QStringLiteral("h"));
    EXPECT_TRUE(lost.isConnectionLoss());
    // Here the network error is turned into a PlatformError and wrapped in a plain TessalError.
    // The loss must then be recognised from the cause carried along, since the NetworkError class
    // is gone.
    EXPECT_EQ(TessalError::networkError(lost.toPlatformError()).isConnectionLoss(), lost.isConnectionLoss());
}

TEST(TessalErrorFamilyTest, PathCasesNameTheirPathAsSubject)
{
    EXPECT_EQ(TessalError::permissionDenied(QStringLiteral("/etc/x")).subject(), QStringLiteral("/etc/x"));
    // No path is passed to unknown() itself; the subject comes from the path inside the wrapped
    // PlatformError. A case without a path, such as timeout() below, gives an empty subject.
    EXPECT_EQ(TessalError::unknown(PlatformError::fromErrno(EIO, QStringLiteral("/d/f"))).subject(),
              QStringLiteral("/d/f"));
    EXPECT_TRUE(TessalError::timeout().subject().isEmpty());
}

}  // namespace
