#pragma once

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QStringList>

#include <memory>

namespace test {

// A provider connected in shell mode to the private sshd as one of its
// users, with a fresh folder of its own in that user's home (the server runs
// on this machine, so the test reaches it by the same path), its own
// diagnostic log, and helpers that run local tools in that folder as root
// and hand the results over to the user.
class PeerAccount
{
public:
    // user: "qmpass" or "qmcopy" (password) or "qmkey" (key and passphrase).
    PeerAccount(const QString& user, const QString& folderName);

    // Empty: connected, folder made.
    const QString& failure() const { return m_failure; }
    SFTPProvider& provider() { return *m_provider; }
    const QString& folder() const { return m_folder; }
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    uid_t uid() const { return m_uid; }

    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;
    // Everything in the folder (or a folder below it), hidden names too, sorted.
    QStringList names(const QString& below = {}) const;
    // Runs program with arguments in the folder; its standard output, or a
    // test failure when it does not succeed.
    QByteArray run(const QString& program, const QStringList& arguments) const;
    // Gives everything in the folder to the user.
    void handOver() const;
    // The diagnostic log's lines so far.
    QStringList logLines();

private:
    TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
    std::unique_ptr<SFTPProvider> m_provider;
    QString m_folder;
    QString m_failure;
    uid_t m_uid = 0;
};

QByteArray randomBytes(qsizetype size);

}  // namespace test
