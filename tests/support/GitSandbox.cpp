/*
 * Points git at a small config of its own for as long as the object lives, so a user's or system's
 * git settings do not change test results. The constructor changes environment variables of the
 * whole process and the destructor puts them back, so two sandboxes must end in the reverse order
 * of their start.
 */
#include "tests/support/GitSandbox.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace test {

GitSandbox::GitSandbox(const QString& configFile)
{
    QFile config(configFile);
    EXPECT_TRUE(config.open(QIODevice::WriteOnly)) << configFile.toStdString();
    config.write("[user]\n\tname = Test\n\temail = test@example.com\n[init]\n\tdefaultBranch = main\n");
    config.close();
    // Saved before the lines below overwrite them.
    for (const char* name : {"GIT_CONFIG_GLOBAL", "GIT_CONFIG_NOSYSTEM"})
        m_saved.append({name, qgetenv(name)});
    qputenv("GIT_CONFIG_GLOBAL", PathCodec::encode(configFile));
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
}

GitSandbox::~GitSandbox()
{
    for (const auto& [name, value] : m_saved) {
        // A null value means the variable was not set, unlike an empty one, so it is removed again
        // and not set to nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

QByteArray GitSandbox::run(const QStringList& arguments, const QString& dir)
{
    ProcessRequest request;
    request.program = QStringLiteral("/usr/bin/git");
    request.arguments = arguments;
    request.workingDirectory = dir;
    const ProcessResult result = ProcessRunner::run(request);
    // A failing command marks the test as failed but does not stop it; the output is still
    // returned.
    EXPECT_TRUE(result.succeeded()) << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                                    << result.standardError.toStdString();
    return result.standardOutput;
}

}  // namespace test
