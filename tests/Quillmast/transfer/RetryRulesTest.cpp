/*
 * Pins down which failures are worth another attempt and how long to wait before it. A table
 * passes one exception after another to RetryRules::isTransient, with small helpers building the
 * platform errors and wrapping them as exception pointers. Two further tests call the rules
 * directly, one for wording that overrules an error code and one for the growth of the delay.
 */
#include "Quillmast/model/transfer/RetryRules.h"

#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/oauth/OAuthError.h"
#include "TessalCore/platform/PlatformError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>

namespace {

// The path is neutral, so that the verdict rests on the errno value alone.
PlatformError posix(int code)
{
    return PlatformError::fromErrno(code, QStringLiteral("/data/file"));
}

// The default message contains no telling phrase, so the code decides. Code -1001 counts as
// transient with it, but not with "Request cancelled".
PlatformError url(qint64 code, QString message = QStringLiteral("request failed"))
{
    return PlatformError{NetworkError::domain, code, std::move(message), {}};
}

struct TransientCase
{
    // Used as the test's name, so it has to be unique in the table and made of letters and digits.
    const char* name;
    std::exception_ptr error;
    bool transient;
};

class RetryRulesTest : public ::testing::TestWithParam<TransientCase>
{
};

TEST_P(RetryRulesTest, ClassifiesTheFailure)
{
    EXPECT_EQ(RetryRules::isTransient(GetParam().error), GetParam().transient);
}

// Stores the error under its static type E, which is the type a catch clause will later match.
template <typename E> std::exception_ptr as(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// The kind of error matters as much as its text: "Connection reset by peer" is transient as a
// failed connection but not as a failed extraction. An unfamiliar domain is likewise transient
// inside a network error and permanent on its own. In posixOutOfRange the code is 2 to the power
// 33, whose low 32 bits are all zero, so it must be range-checked before being treated as an errno
// value.
INSTANTIATE_TEST_SUITE_P(
    Failures, RetryRulesTest,
    ::testing::Values(
        TransientCase{"connectionReset", as(TessalError::connectionFailed("Connection reset by peer")), true},
        TransientCase{"connectionPermissionDenied",
                      as(TessalError::connectionFailed("Permission denied (publickey)")), false},
        TransientCase{"connectionHostKey", as(TessalError::connectionFailed("HOST KEY verification failed")),
                      false},
        TransientCase{"networkTimedOut", as(TessalError::networkError(url(-1001))), true},
        TransientCase{"networkAuthenticationRequired", as(TessalError::networkError(url(-1013, "refused"))),
                      false},
        TransientCase{"networkSaysCancelled", as(TessalError::networkError(url(-1001, "Request cancelled"))),
                      false},
        TransientCase{"networkOtherDomain", as(TessalError::networkError(PlatformError{"TLS", 1, "bad", {}})),
                      true},
        TransientCase{"unknownConnectionReset", as(TessalError::unknown(posix(ECONNRESET))), true},
        TransientCase{"unknownNoSuchFile", as(TessalError::unknown(posix(ENOENT))), false},
        TransientCase{"timeout", as(TessalError::timeout()), true},
        TransientCase{"quotaExceeded", as(TessalError::quotaExceeded()), false},
        TransientCase{"authenticationRequired", as(TessalError::authenticationRequired()), false},
        TransientCase{"cancelled", as(TessalError::operationCancelled()), false},
        TransientCase{"posixBusy", as(PlatformException(posix(EBUSY))), true},
        TransientCase{"posixTimedOut", as(PlatformException(posix(ETIMEDOUT))), true},
        TransientCase{"posixAgain", as(PlatformException(posix(EAGAIN))), true},
        TransientCase{"posixAccess", as(PlatformException(posix(EACCES))), false},
        TransientCase{"posixQuota", as(PlatformException(posix(EDQUOT))), false},
        TransientCase{
            "posixOutOfRange",
            as(PlatformException(PlatformError{PlatformError::posixDomain, qint64(1) << 33, "odd", {}})),
            false},
        TransientCase{"httpConnectionLost",
                      as(NetworkError(NetworkError::Code::networkConnectionLost, "example.test")), true},
        TransientCase{"httpCertificate",
                      as(NetworkError(NetworkError::Code::serverCertificateUntrusted, "example.test")),
                      false},
        TransientCase{"otherDomain", as(PlatformException(PlatformError{"JSPlugin", 5, "plugin failed", {}})),
                      false},
        TransientCase{"systemErrorIo", as(std::system_error(EIO, std::generic_category())), true},
        TransientCase{
            "filesystemNoSuchFile",
            as(std::filesystem::filesystem_error("copy", std::error_code(ENOENT, std::generic_category()))),
            false},
        TransientCase{"systemErrorOtherCategory",
                      as(std::system_error(std::make_error_code(std::future_errc::broken_promise))), false},
        TransientCase{"archiveToolSaysReset",
                      as(ArchiveError::extractionFailed(QStringLiteral("Connection reset by peer"))), false},
        TransientCase{"archiveCaseCodedLikeEio", as(ArchiveError::passwordRequired()), false},
        TransientCase{"oauthCallbackTimeout", as(OAuthError::callbackTimeout()), false},
        TransientCase{"plainException", as(std::runtime_error("boom")), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RetryRulesPhraseTest, PermanentPhrasesWinOverATransientCode)
{
    // EIO by itself is retried, as systemErrorIo shows, but the words "Disk Full" turn the verdict
    // round. The capitals make no difference.
    EXPECT_FALSE(RetryRules::isTransient(PlatformError{PlatformError::posixDomain, EIO, "Disk Full", {}}));
    EXPECT_TRUE(RetryRules::looksPermanent("Host not found"));
    EXPECT_FALSE(RetryRules::looksPermanent("Connection reset"));
}

// Attempts below 2 all wait one second, the negative one included. Then attempt 2 gives 2, attempt
// 3 gives 4 and attempt 4 gives 8, where the delay stays.
TEST(RetryRulesDelayTest, DoublesUpToEightSeconds)
{
    const std::vector<double> expected{1, 1, 1, 2, 4, 8, 8, 8};
    // The list starts at attempt -1, hence the index shifted by one: attempt 3 reads expected[4],
    // which is 4.
    for (int attempt = -1; attempt <= 6; ++attempt)
        EXPECT_EQ(RetryRules::retryDelay(attempt), expected[attempt + 1]) << attempt;
}

}  // namespace
