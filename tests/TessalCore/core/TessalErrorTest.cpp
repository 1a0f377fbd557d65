/*
 * Pins down the user-facing text and the connection-loss flag of the errors that TessalError's
 * factories build. A table of cases feeds two parameterized tests: each calls the row's factory
 * function afresh and compares the result with the expected text or flag. A plain test at the end
 * covers the accessors that hand back what a factory was given. A changed message therefore means
 * a changed row, not a changed test body.
 */
#include "TessalCore/core/TessalError.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessalErrorTest {

namespace {

struct MessageCase
{
    const char* label;
    // A function rather than a finished error, so the factory runs inside the test body and not
    // while the case table is being built.
    std::function<TessalError()> make;
    QString message;
    bool isConnectionLoss;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MessageCase. Failure output then shows the label instead of a dump of the struct's bytes.
void PrintTo(const MessageCase& messageCase, std::ostream* os)
{
    *os << messageCase.label;
}

class TessalErrorMessageTest : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(TessalErrorMessageTest, PhrasesTheUserMessage)
{
    const TessalError error = GetParam().make();
    EXPECT_EQ(error.errorDescription(), GetParam().message);
    // Compares characters, not pointers, since what() gives a C string. The temporary from
    // toUtf8() lives until the comparison has run.
    EXPECT_STREQ(error.what(), GetParam().message.toUtf8().constData());
}

TEST_P(TessalErrorMessageTest, KnowsWhetherTheConnectionWasLost)
{
    // The rows for connectionFailed, networkError, providerNotAvailable, authenticationRequired
    // and timeout expect true; the others, unknown included, expect false.
    EXPECT_EQ(GetParam().make().isConnectionLoss(), GetParam().isConnectionLoss);
}

PlatformError underlying(const char* domain, const char* message)
{
    // The expected texts use only the message, never the code 7. For unknown() the domain decides
    // whether a prefix is added.
    return {QLatin1String(domain), 7, QLatin1String(message), {}};
}

// For unknown(), the domain "JSPlugin" lets "Quota hit" through unchanged, while "POSIX" gives
// "Unknown error: Quota hit". The lambda at the end names each test after its label, so labels
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TessalErrorMessageTest,
    ::testing::Values(
        MessageCase{"NotFound", [] { return TessalError::notFound(QStringLiteral("/a/b")); },
                    QStringLiteral("File not found: /a/b"), false},
        MessageCase{"PermissionDenied", [] { return TessalError::permissionDenied(QStringLiteral("/a")); },
                    QStringLiteral("Permission denied: /a"), false},
        MessageCase{"AlreadyExists", [] { return TessalError::alreadyExists(QStringLiteral("/a")); },
                    QStringLiteral("File already exists: /a"), false},
        MessageCase{"NotADirectory", [] { return TessalError::notADirectory(QStringLiteral("/a")); },
                    QStringLiteral("Not a directory: /a"), false},
        MessageCase{"NotAFile", [] { return TessalError::notAFile(QStringLiteral("/a")); },
                    QStringLiteral("Not a file: /a"), false},
        MessageCase{"ConnectionFailed",
                    [] { return TessalError::connectionFailed(QStringLiteral("refused")); },
                    QStringLiteral("Connection failed: refused"), true},
        MessageCase{"InvalidPathEmpty", [] { return TessalError::invalidPath(QString()); },
                    QStringLiteral("Invalid path: "), false},
        MessageCase{"NetworkError",
                    [] { return TessalError::networkError(underlying("POSIX", "Reset by peer")); },
                    QStringLiteral("Network error: Reset by peer"), true},
        MessageCase{"UnknownFromPlugin",
                    [] { return TessalError::unknown(underlying("JSPlugin", "Quota hit")); },
                    QStringLiteral("Quota hit"), false},
        MessageCase{"UnknownOtherDomain",
                    [] { return TessalError::unknown(underlying("POSIX", "Quota hit")); },
                    QStringLiteral("Unknown error: Quota hit"), false},
        MessageCase{"PartiallyCompletedOne",
                    [] {
                        // One path gives the singular "1 item" and no "and N more" part; just the
                        // last path component, "b.txt", is quoted.
                        return TessalError::partiallyCompleted({QStringLiteral("/src/b.txt")},
                                                               QStringLiteral("R"));
                    },
                    QStringLiteral("Completed, but 1 item could not be copied (\"b.txt\"): R"), false},
        MessageCase{"PartiallyCompletedTwo",
                    [] {
                        return TessalError::partiallyCompleted(
                            {QStringLiteral("/src/b.txt"), QStringLiteral("/src/c")}, QStringLiteral("R"));
                    },
                    QStringLiteral("Completed, but 2 items could not be copied (\"b.txt\" and 1 more): R"),
                    false},
        MessageCase{
            "PartiallyCompletedThree",
            [] {
                // The first path is named and the rest are counted: 3 - 1 = 2 more. The trailing
                // slash of "/src/dir/" is ignored, so the name is "dir" and not empty.
                return TessalError::partiallyCompleted(
                    {QStringLiteral("/src/dir/"), QStringLiteral("/c"), QStringLiteral("/d")},
                    QStringLiteral("Disk full"));
            },
            QStringLiteral("Completed, but 3 items could not be copied (\"dir\" and 2 more): Disk full"),
            false},
        MessageCase{"OperationCancelled", [] { return TessalError::operationCancelled(); },
                    QStringLiteral("Operation was cancelled"), false},
        MessageCase{"QuotaExceeded", [] { return TessalError::quotaExceeded(); },
                    QStringLiteral("Storage quota exceeded"), false},
        MessageCase{"ProviderNotAvailable", [] { return TessalError::providerNotAvailable(); },
                    QStringLiteral("Provider is not available"), true},
        MessageCase{"AuthenticationRequired", [] { return TessalError::authenticationRequired(); },
                    QStringLiteral("Authentication required"), true},
        MessageCase{"Timeout", [] { return TessalError::timeout(); }, QStringLiteral("Operation timed out"),
                    true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TessalErrorTest, CarriesItsSubject)
{
    EXPECT_EQ(TessalError::notFound(QStringLiteral("/a")).path(), QStringLiteral("/a"));
    EXPECT_EQ(TessalError::connectionFailed(QStringLiteral("why")).reason(), QStringLiteral("why"));
    const TessalError partial
        = TessalError::partiallyCompleted({QStringLiteral("/x")}, QStringLiteral("why"));
    EXPECT_EQ(partial.skippedPaths(), QStringList{QStringLiteral("/x")});
    EXPECT_EQ(partial.kind(), TessalError::Kind::partiallyCompleted);
    const PlatformError cause = PlatformError::fromErrno(5, QStringLiteral("/dev/sdz"));
    // The cause must compare equal as a whole, not merely give the same message.
    EXPECT_EQ(TessalError::unknown(cause).underlying(), cause);
}

}  // namespace

}  // namespace tessalErrorTest
