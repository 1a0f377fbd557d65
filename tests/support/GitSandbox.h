#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace test {

// Real git for a test, with the user's and the system's configuration kept
// out while the object lives: git's global configuration is a file of the
// test's own (a user, "main" as the first branch), the system's is not read.
class GitSandbox
{
public:
    // configFile is written, and stays the test's.
    explicit GitSandbox(const QString& configFile);
    ~GitSandbox();
    GitSandbox(const GitSandbox&) = delete;
    GitSandbox& operator=(const GitSandbox&) = delete;

    // git with arguments in dir; a failure is a test failure naming them.
    static QByteArray run(const QStringList& arguments, const QString& dir);

private:
    QList<QPair<const char*, QByteArray>> m_saved;
};

}  // namespace test
