#pragma once

#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// The terminal choices, stored by raw value under "externalTerminalApp":
// the desktop's own terminal, the Linux programs of Warp and Ghostty, and
// another program or desktop entry the user chose. iTerm has no Linux
// build: a stored "iterm" names no choice, so it reads as the desktop's
// terminal and stays stored until the user chooses another.
enum class ExternalTerminalApp { terminal, warp, ghostty, other };

QString toRaw(ExternalTerminalApp app);
std::optional<ExternalTerminalApp> externalTerminalAppFromRaw(const QString& raw);

class ExternalTerminalApps
{
public:
    static QList<ExternalTerminalApp> allCases();
    // "Terminal", "Warp", "Ghostty", "Other".
    static QString displayName(ExternalTerminalApp app);

    // The stored choice; absent or unknown reads as terminal.
    static ExternalTerminalApp current(const UserDefaults& defaults);
    static void setCurrent(UserDefaults& defaults, ExternalTerminalApp app);
    static std::optional<QString> customAppPath(const UserDefaults& defaults);
    // None removes the key.
    static void setCustomAppPath(UserDefaults& defaults, const std::optional<QString>& path);

    // The program, or for other also the desktop entry, that app stands for
    // here; none when it is not installed. Programs are looked up in the
    // absolute folders of searchPath (PATH's form).
    static std::optional<QString> appURL(ExternalTerminalApp app, const UserDefaults& defaults,
                                         const QString& searchPath);
    // The name of the program that app runs here, links followed (Debian's
    // x-terminal-emulator names the one it stands for); none when it is not
    // installed or is a desktop entry. Blocking.
    static std::optional<QString> programName(ExternalTerminalApp app, const UserDefaults& defaults,
                                              const QString& searchPath);
    // The program a desktop entry at path runs, looked up in searchPath when
    // it is a bare name; none when it names none that can run. Blocking.
    static std::optional<QString> entryProgram(const QString& path, const QString& searchPath);
    // The first executable file named name in the absolute folders of searchPath.
    static std::optional<QString> findInPath(const QString& name, const QString& searchPath);
};
