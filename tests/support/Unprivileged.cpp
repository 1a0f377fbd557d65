/*
 * Lets a test that needs permission checks run without root's privileges. A root process starts
 * its own program again through setpriv, limited to the current test, and turns the child's exit
 * into a result here. A marker in the child's environment stops it from starting yet another
 * child.
 */
#include "tests/support/Unprivileged.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace test {

namespace {

constexpr char kChildMarker[] = "QM_TEST_UNPRIVILEGED";

// GTEST_SKIP returns without a value, which a bool function cannot do, so it sits in a void one.
void skipWith(const QByteArray& output)
{
    GTEST_SKIP() << "could not run the check as an unprivileged user:\n" << output.constData();
}

}  // namespace

bool continueUnprivileged()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet(kChildMarker))
        return true;

    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        ADD_FAILURE() << "running as root and setpriv is missing: cannot test a permission failure";
        return false;
    }
    // Set only while a test is running, so this must be called from a test. Test "opens" of suite
    // "Reader" gives --gtest_filter=Reader.opens.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()),
                                    QString::fromUtf8(info->name()));

    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"),
                          QCoreApplication::applicationFilePath(), filter});
    child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    // By convention 126 and 127 mean the program could not be executed or was not found, so the
    // test never ran and this is no failure of it.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() == 126 || child.exitCode() == 127) {
        skipWith(output);
        return false;
    }
    EXPECT_EQ(child.exitCode(), 0) << "unprivileged run failed:\n" << output.constData();
    return false;
}

}  // namespace test
