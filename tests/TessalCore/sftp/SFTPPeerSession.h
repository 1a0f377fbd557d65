#pragma once

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <memory>

namespace test {

// A provider connected to the private sshd in one mode, and a folder of
// its own in the account's home (the server runs on this machine, so the
// test reaches the same folder by its local path). Shell mode logs in with
// the password of qmpass, sftp-only mode with the key of qmsftp.
class SFTPPeerSession
{
public:
    // Empty failure(): connected, with the folder made and owned by the account.
    SFTPPeerSession(bool shell, const QString& folderName);

    const QString& failure() const { return m_failure; }
    SFTPProvider& provider() { return *m_provider; }
    // The defaults and the diagnostic log the provider was given.
    UserDefaults& defaults() { return m_defaults; }
    QString logText();
    // An absolute path, the same on the server and here.
    const QString& folder() const { return m_folder; }
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    // Gives everything below the folder to the account, after the test
    // made files here as root.
    void handOver() const;

private:
    TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
    std::unique_ptr<SFTPProvider> m_provider;
    QString m_folder;
    QString m_failure;
    unsigned m_uid = 0;
};

// The current test's name as a folder name.
QString currentTestFolderName(const QString& prefix);

}  // namespace test
