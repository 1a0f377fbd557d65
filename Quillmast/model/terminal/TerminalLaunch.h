#pragma once

#include "TessalCore/sftp/SFTPConnectionConfig.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a terminal session starts: the rules that turn the application's
// environment, the session's folder and an SFTP record into a program, its
// arguments and its environment. No side effects beyond the zsh wrappers
// the caller's provider writes.
namespace TerminalLaunch {

// SHELL, else the login shell of the password database, else /bin/sh.
QString defaultShell(const QProcessEnvironment& environment);

// Whether the C library has the locale installed.
bool isLocaleInstalled(const QString& name);

struct EnvironmentInput
{
    QProcessEnvironment base;
    QString currentDirectory;
    QString homeDirectory;
    // A local shell's path; absent for ssh.
    std::optional<QString> localShell;
    // Writes the zsh wrappers and gives their folder (ZshIntegration).
    std::function<std::optional<QString>()> zshIntegrationDirectory;
};

struct Environment
{
    QStringList entries;
    bool hasZshIntegration = false;
};

Environment buildEnvironment(const EnvironmentInput& input);

// The typed report hook for a shell without the wrappers: zsh or bash by
// the path, nothing for any other shell.
QByteArray reportHook(const QString& shellPath);

// ssh's arguments after the leading options: "-t", the time-out, host key
// and jump host options, key, port, "--", the target and the remote cd.
QStringList sshArguments(const SFTPConnectionConfig& config, const QStringList& hostKeyArgs,
                         const QStringList& jumpHostArgs, const std::optional<QString>& startDirectory);

// "cd '<folder>'; exec $SHELL -l" with every "'" in the folder escaped.
QString remoteStartCommand(const QString& folder);

// Whether a saved password goes to qm-askpass: a non-empty password, no
// jump host and an executable helper.
bool usesAskpass(const SFTPConnectionConfig& config, const QString& askpassProgram);

} // namespace TerminalLaunch
