/*
 * Checks the helper's command line from outside, by starting the built binary, and from inside, by
 * calling HelperCommandLine::run and reading its exit code and texts. Code 0 stands for success, 2
 * for arguments it does not take, and 1 for a valid command that cannot go on.
 */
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

TEST(HelperCommandLine, ShowsItsUsageForArgumentsItDoesNotTake)
{
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("--serve")},
          QStringList{QStringLiteral("--serve"), QStringLiteral("--root"), QStringLiteral("/x"),
                      QStringLiteral("--client"), QStringLiteral("/y")},
          QStringList{QStringLiteral("--install"), QStringLiteral("--client")}}) {
        const auto result = HelperCommandLine::run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_TRUE(result.errorOutput.startsWith(QStringLiteral("usage:")));
    }
}

TEST(HelperCommandLine, ServesOnlyASocketThatSystemdPassed)
{
    // An inherited LISTEN_FDS could announce sockets to the helper. With it gone the arguments are
    // still valid, so the result is 1 and not the usage code 2.
    qunsetenv("LISTEN_FDS");
    const auto result = HelperCommandLine::run(
        {QStringLiteral("--serve"), QStringLiteral("--client"), QStringLiteral(QM_HELPER_BINARY)});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("systemd")));
}
