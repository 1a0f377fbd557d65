/*
 * Holds the text of four zsh start-up files and keeps copies of them on disk. Zsh looks for its
 * start-up files in ZDOTDIR, so a shell started with that variable set to the returned folder
 * reads these first. Each one points ZDOTDIR at the user's folder while the user's file runs; all
 * but the last then point it back, so that zsh finds the next one here.
 */
#include "Quillmast/model/terminal/ZshIntegration.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

const QList<QPair<QString, QByteArray>>& ZshIntegration::files()
{
    // The files share two variables: _qm_ours is this folder and QM_USER_ZDOTDIR the user's, which
    // is $HOME when unset or empty. The latter is read again after each user file, as that file
    // may move ZDOTDIR. The last file leaves ZDOTDIR with the user and unsets both.
    static const QList<QPair<QString, QByteArray>> table{
        {QStringLiteral(".zshenv"),
         QByteArrayLiteral("_qm_ours=\"$ZDOTDIR\"\n"
                           "ZDOTDIR=\"${QM_USER_ZDOTDIR:-$HOME}\"\n"
                           "[[ -f \"$ZDOTDIR/.zshenv\" ]] && builtin source \"$ZDOTDIR/.zshenv\"\n"
                           "QM_USER_ZDOTDIR=\"$ZDOTDIR\"\n"
                           "ZDOTDIR=\"$_qm_ours\"\n")},
        {QStringLiteral(".zprofile"),
         QByteArrayLiteral("ZDOTDIR=\"$QM_USER_ZDOTDIR\"\n"
                           "[[ -f \"$ZDOTDIR/.zprofile\" ]] && builtin source \"$ZDOTDIR/.zprofile\"\n"
                           "QM_USER_ZDOTDIR=\"$ZDOTDIR\"\n"
                           "ZDOTDIR=\"$_qm_ours\"\n")},
        {QStringLiteral(".zshrc"),
         QByteArrayLiteral(
             "# /etc/zshrc ran with ZDOTDIR pointing here and set the history file\n"
             "# (and Terminal's session folder) from it; point them back at the\n"
             "# user's own before their .zshrc, which may set its own.\n"
             "[[ \"$HISTFILE\" == \"$_qm_ours/.zsh_history\" ]] && HISTFILE=\"$QM_USER_ZDOTDIR/.zsh_history\"\n"
             "[[ \"$SHELL_SESSION_DIR\" == \"$_qm_ours/.zsh_sessions\" ]] && "
             "SHELL_SESSION_DIR=\"$QM_USER_ZDOTDIR/.zsh_sessions\"\n"
             "ZDOTDIR=\"$QM_USER_ZDOTDIR\"\n"
             "[[ -f \"$ZDOTDIR/.zshrc\" ]] && builtin source \"$ZDOTDIR/.zshrc\"\n"
             "QM_USER_ZDOTDIR=\"$ZDOTDIR\"\n"
             "ZDOTDIR=\"$_qm_ours\"\n"
             "__quillmast_osc7() { builtin printf '\\e]7;file://%s%s\\e\\\\' \"${HOST}\" \"${PWD}\" }\n"
             "autoload -Uz add-zsh-hook 2>/dev/null && add-zsh-hook precmd __quillmast_osc7 || "
             "precmd_functions+=(__quillmast_osc7)\n")},
        {QStringLiteral(".zlogin"),
         QByteArrayLiteral("ZDOTDIR=\"$QM_USER_ZDOTDIR\"\n"
                           "[[ -f \"$ZDOTDIR/.zlogin\" ]] && builtin source \"$ZDOTDIR/.zlogin\"\n"
                           "unset QM_USER_ZDOTDIR _qm_ours\n")},
    };
    return table;
}

std::optional<QString> ZshIntegration::directory(const QString& dataDir)
{
    // An empty dataDir would make the path below start at the root of the file system.
    if (dataDir.isEmpty())
        return std::nullopt;
    const QString folder = dataDir + QStringLiteral("/ShellIntegration/zsh");
    if (!QDir().mkpath(folder))
        return std::nullopt;
    for (const auto& [name, content] : files()) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile existing(path);
        // A file that is missing or cannot be read falls through to the write.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
            continue;
        // QSaveFile replaces the target only on commit, so a shell starting meanwhile does not
        // read a half-written file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            return std::nullopt;
    }
    return folder;
}
