/*
 * Works out what is needed to start a shell, locally or through ssh: the shell path, its
 * environment, the ssh arguments and the text that makes zsh or bash report its directory. The
 * functions share no state and can be called in any order; each builds its result from its
 * arguments and, where needed, from the system's accounts, locales and files.
 */
#include "Quillmast/model/terminal/TerminalLaunch.h"

#include "TessalCore/core/PathCodec.h"

#include <QFileInfo>

#include <clocale>
#include <pwd.h>
#include <unistd.h>

namespace TerminalLaunch {

QString defaultShell(const QProcessEnvironment& environment)
{
    const QString shell = environment.value(QStringLiteral("SHELL"));
    if (!shell.isEmpty())
        return shell;
    // SHELL wins over the account's own entry. getpwuid can return null and the shell field can be
    // empty, so both are checked before the last fallback.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && entry->pw_shell[0] != '\0')
        return PathCodec::decode(QByteArray(entry->pw_shell));
    return QStringLiteral("/bin/sh");
}

bool isLocaleInstalled(const QString& name)
{
    const QByteArray encoded = name.toLocal8Bit();
    // Creating a locale object tests the name without changing the locale of this process; the
    // object itself is not needed and is freed below.
    locale_t locale = ::newlocale(LC_ALL_MASK, encoded.constData(), locale_t(nullptr));
    if (!locale)
        return false;
    ::freelocale(locale);
    return true;
}

Environment buildEnvironment(const EnvironmentInput& input)
{
    QProcessEnvironment environment = input.base;
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    const QString lang = environment.value(QStringLiteral("LANG"));
    // Checked on the inherited value, so a LANG that names a locale missing on this machine is
    // replaced as well as an empty one.
    if (lang.isEmpty() || !isLocaleInstalled(lang))
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("PWD"), input.currentDirectory);
    for (const char* name : {"TERM_PROGRAM", "TERM_PROGRAM_VERSION", "TERM_SESSION_ID"})
        environment.remove(QLatin1String(name));

    Environment result;
    // Compares the file name alone: "/usr/bin/zsh" matches, "/opt/zsh/bin/bash" does not.
    if (input.localShell && QFileInfo(*input.localShell).fileName() == QLatin1String("zsh")
        && input.zshIntegrationDirectory) {
        if (const std::optional<QString> folder = input.zshIntegrationDirectory()) {
            // Must be read before ZDOTDIR is overwritten below, or the user's own folder would be
            // lost. A ZDOTDIR that is set but empty is passed on as it is.
            const QString userFolder = environment.contains(QStringLiteral("ZDOTDIR"))
                                           ? environment.value(QStringLiteral("ZDOTDIR"))
                                           : input.homeDirectory;
            environment.insert(QStringLiteral("QM_USER_ZDOTDIR"), userFolder);
            environment.insert(QStringLiteral("ZDOTDIR"), *folder);
            result.hasZshIntegration = true;
        }
    }
    result.entries = environment.toStringList();
    return result;
}

QByteArray reportHook(const QString& shellPath)
{
    if (shellPath.contains(QLatin1String("zsh"))) {
        // The function prints an OSC 7 sequence with host and directory before each prompt. When
        // add-zsh-hook cannot be loaded, it is appended to precmd_functions instead.
        return QByteArrayLiteral(
            "__quillmast_osc7() { printf '\\e]7;file://%s%s\\e\\\\' \"${HOST}\" \"${PWD}\" }\n"
            "autoload -Uz add-zsh-hook 2>/dev/null && add-zsh-hook precmd __quillmast_osc7 || "
            "precmd_functions+=(__quillmast_osc7)\n"
            "__quillmast_osc7\n"
            "clear\n");
    }
    if (shellPath.contains(QLatin1String("bash"))) {
        // The ":+" expansion adds the separator and the old PROMPT_COMMAND only when there is one,
        // so existing commands still run, after the report.
        return QByteArrayLiteral(
            "__quillmast_osc7() { printf '\\e]7;file://%s%s\\e\\\\' \"${HOSTNAME}\" \"${PWD}\"; }\n"
            "PROMPT_COMMAND=\"__quillmast_osc7${PROMPT_COMMAND:+;$PROMPT_COMMAND}\"\n"
            "__quillmast_osc7\n"
            "clear\n");
    }
    return {};
}

QString remoteStartCommand(const QString& folder)
{
    QString quoted = folder;
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    // The ";" starts the login shell even when cd fails, and exec leaves no outer shell behind it.
    return QStringLiteral("cd '") + quoted + QStringLiteral("'; exec $SHELL -l");
}

QStringList sshArguments(const SFTPConnectionConfig& config, const QStringList& hostKeyArgs,
                         const QStringList& jumpHostArgs, const std::optional<QString>& startDirectory)
{
    // ssh allocates no terminal by default when it is given a remote command, so -t asks for one.
    QStringList arguments{QStringLiteral("-t"), QStringLiteral("-o"), QStringLiteral("ConnectTimeout=10")};
    arguments << hostKeyArgs << jumpHostArgs;
    if (config.privateKeyPath && !config.privateKeyPath->isEmpty())
        arguments << QStringLiteral("-i") << *config.privateKeyPath;
    if (config.port != 22)
        arguments << QStringLiteral("-p") << QString::number(config.port);
    // A user name starting with "-" would otherwise be read as an option.
    arguments << QStringLiteral("--") << config.sshTarget();
    // Has to come after the target, since ssh takes what follows the host as the remote command.
    if (startDirectory && !startDirectory->isEmpty())
        arguments << remoteStartCommand(*startDirectory);
    return arguments;
}

// True only for a direct connection with a non-empty password and an executable helper; a
// configured jump host rules it out.
bool usesAskpass(const SFTPConnectionConfig& config, const QString& askpassProgram)
{
    if (!config.password || config.password->isEmpty())
        return false;
    if (config.jumpHost && !config.jumpHost->isEmpty())
        return false;
    return !askpassProgram.isEmpty() && QFileInfo(askpassProgram).isExecutable();
}

} // namespace TerminalLaunch
