/*
 * Supplies the shell snippet and the alert that shows it. The alert embeds the text of snippet(),
 * the same one the copy handler puts on the clipboard, so what is read and what is pasted agree.
 */
#include "Quillmast/model/tools/TerminalFollowSetup.h"

#include <QStringList>

// The hook runs on each change of directory and returns early when no quillmast process is found,
// so cd alone does not start the program. LC_ALL=C makes the loop take the path byte by byte.
// Letters, digits and / . _ ~ - stay, and other bytes become a percent sign and two hex digits:
// “/a b” is sent as “/a%20b”. That keeps a & or # in a folder name from cutting the link short.
QString TerminalFollowSetup::snippet()
{
    // The desktop entry hands the link to the running instance, which opens
    // the folder without raising a window; "&!" keeps the shell from waiting.
    static const QStringList lines{
        QStringLiteral("# Quillmast \u2014 follow this shell's directory in the active pane"),
        QStringLiteral("__quillmast_follow() {"),
        QStringLiteral("  pgrep -x quillmast >/dev/null || return 0"),
        QStringLiteral("  local LC_ALL=C c out=\"\""),
        QStringLiteral("  for c in ${(s::)PWD}; do"),
        QStringLiteral("    case $c in"),
        QStringLiteral("      ([A-Za-z0-9/._~-]) out+=$c ;;"),
        QStringLiteral("      (*) out+=$(printf '%%%02X' \"'$c\") ;;"),
        QStringLiteral("    esac"),
        QStringLiteral("  done"),
        QStringLiteral("  xdg-open \"quillmast://open?path=$out\" >/dev/null 2>&1 &!"),
        QStringLiteral("}"),
        QStringLiteral("autoload -Uz add-zsh-hook"),
        QStringLiteral("add-zsh-hook chpwd __quillmast_follow"),
    };
    return lines.join(QLatin1Char('\n'));
}

Alert TerminalFollowSetup::alert()
{
    Alert shown;
    shown.style = AlertStyle::informational;
    shown.title = title;
    shown.informativeText
        = QStringLiteral(
              "Quillmast can follow the working directory of a zsh shell in any external terminal.\n\n"
              "Copy the snippet below into your ~/.zshrc and open a new terminal window. Whenever you "
              "change directory in that shell, the active pane follows along (without stealing "
              "focus).\n\n")
        + snippet();
    // The copy button has to come first: HelpCommands copies the snippet on firstButtonResponse.
    shown.addButton(copyButton);
    shown.addButton(QStringLiteral("Close"));
    shown.defaultButton = 0;
    return shown;
}
