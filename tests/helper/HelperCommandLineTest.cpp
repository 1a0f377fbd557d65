#include "helper/lib/HelperCommandLine.h"
#include "helper/lib/HelperConstants.h"

#include <QProcess>

#include <gtest/gtest.h>

TEST(HelperCommandLine, ReportsItsVersion)
{
    QProcess helper;
    helper.start(QStringLiteral(QM_HELPER_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(helper.readAllStandardOutput()).trimmed(), QStringLiteral("1.2.0"));
}

TEST(HelperCommandLine, RefusesToServeUntilAdminModeExists)
{
    const auto result = HelperCommandLine::run({});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.output.isEmpty());
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("not available")));
}
