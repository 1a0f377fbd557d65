/*
 * Checks that a caught error can be put in words whatever its type, and that a quiet removal which
 * fails leaves one log message. The first part compares descriptions from a table of exception
 * pointers. The second swaps in its own message handler, which gathers messages in a global list.
 */
#include "TessalCore/core/CaughtError.h"

#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/TreeRemover.h"
#include "tests/support/TempDir.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace {

struct DescribeCase
{
    const char* label;
    std::exception_ptr error;
    QString words;
};

void PrintTo(const DescribeCase& describeCase, std::ostream* os)
{
    *os << describeCase.label;
}

class CaughtErrorTest : public ::testing::TestWithParam<DescribeCase>
{
};

TEST_P(CaughtErrorTest, PutsAnyCaughtErrorInWords)
{
    EXPECT_EQ(CaughtError::describe(GetParam().error), GetParam().words);
}

// The last two cases are the edges: a thrown int has no message to show, and a null pointer gives
// an empty text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CaughtErrorTest,
    ::testing::Values(DescribeCase{"Library",
                                   std::make_exception_ptr(TessalError::notFound(QStringLiteral("/a/b"))),
                                   QStringLiteral("File not found: /a/b")},
                      DescribeCase{"Archive", std::make_exception_ptr(ArchiveError::archiveNotFound()),
                                   QStringLiteral("Archive file not found")},
                      DescribeCase{"Standard", std::make_exception_ptr(std::runtime_error("disk on fire")),
                                   QStringLiteral("disk on fire")},
                      DescribeCase{"NotAnException", std::make_exception_ptr(42),
                                   QStringLiteral("an exception of no known type")},
                      DescribeCase{"Nothing", std::exception_ptr(), QString()}));

// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList g_logged;

void recordLocal(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "qm.local") == 0)
        g_logged << message;
}

// A removal that is allowed to fail still says what it left and why.
TEST(CaughtErrorLogTest, AQuietRemovalThatFailsLeavesATrace)
{
    test::TempDir dir;
    // The parent of this path is a regular file, so looking up the child fails with ENOTDIR, even
    // for a user with full rights.
    const QString blocked = dir.file(QStringLiteral("plain")) + QStringLiteral("/child");
    g_logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("qm.local.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordLocal);
    TreeRemover::removeQuietly(blocked);
    // Handler and filter rules are put back before the assertions, since a failing ASSERT returns
    // at once and would leave them in place for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_EQ(g_logged.size(), 1);
    EXPECT_TRUE(g_logged.front().contains(blocked)) << g_logged.front().toStdString();
    EXPECT_TRUE(g_logged.front().contains(PlatformError::fromErrno(ENOTDIR).message))
        << g_logged.front().toStdString();
}

}  // namespace
