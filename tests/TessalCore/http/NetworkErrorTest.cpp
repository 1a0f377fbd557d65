/*
 * Pins down what a NetworkError tells its callers: the number and text it passes on as a
 * PlatformError, and the message built from its code, host and optional detail. A table checks the
 * headline for each listed code; a separate test checks how the detail is joined to it.
 */
#include "TessalCore/http/NetworkError.h"

#include <gtest/gtest.h>

namespace {

using Code = NetworkError::Code;

struct CodeCase
{
    const char* name;
    Code code;
    // Written out as a number rather than taken from Code, so renumbering the enum fails the test.
    qint64 raw;
    const char* message;
};

class NetworkErrorCodeTest : public ::testing::TestWithParam<CodeCase>
{
};

// Retry classification judges the wrapped error by these raw codes and by
// its text, so both are part of the contract.
TEST_P(NetworkErrorCodeTest, CarriesItsCodeAndNamesTheHost)
{
    // Without a detail, the description is the headline alone.
    const NetworkError error(GetParam().code, QStringLiteral("dav.example.org"));
    const PlatformError platform = error.toPlatformError();
    EXPECT_EQ(platform.domain, NetworkError::domain);
    EXPECT_EQ(platform.code, GetParam().raw);
    EXPECT_EQ(error.errorDescription(), QString::fromUtf8(GetParam().message));
    // The text must survive the conversion unchanged, since the wrapped error is judged by it.
    EXPECT_EQ(platform.localizedDescription(), error.errorDescription());
}

// A new row needs the exact sentence, with the host at the place where that code's message puts
// it: "Cannot connect to" ends with it, while "The connection to" goes on after it.
INSTANTIATE_TEST_SUITE_P(
    Codes, NetworkErrorCodeTest,
    ::testing::Values(
        CodeCase{"TimedOut", Code::timedOut, -1001, "The request to dav.example.org timed out"},
        CodeCase{"CannotFindHost", Code::cannotFindHost, -1003, "Cannot find the server dav.example.org"},
        CodeCase{"CannotConnect", Code::cannotConnectToHost, -1004, "Cannot connect to dav.example.org"},
        CodeCase{"ConnectionLost", Code::networkConnectionLost, -1005,
                 "The connection to dav.example.org was lost"},
        CodeCase{"BadServerResponse", Code::badServerResponse, -1011, "Bad response from dav.example.org"},
        CodeCase{"Cancelled", Code::cancelled, -999, "The request to dav.example.org was cancelled"},
        CodeCase{"Tls", Code::secureConnectionFailed, -1200,
                 "The secure connection to dav.example.org failed"},
        CodeCase{"Certificate", Code::serverCertificateUntrusted, -1202,
                 "The certificate of dav.example.org is not trusted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkErrorTest, DetailFollowsTheHeadline)
{
    const NetworkError error(Code::networkConnectionLost, QStringLiteral("127.0.0.1"),
                             QStringLiteral("Connection reset by peer"));
    // what() gives a C string, so the characters are compared, not the pointers. The detail comes
    // after a colon and a blank.
    EXPECT_STREQ(error.what(), "The connection to 127.0.0.1 was lost: Connection reset by peer");
    EXPECT_EQ(error.host(), QStringLiteral("127.0.0.1"));
}

}  // namespace
