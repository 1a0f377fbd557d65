#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DesktopOpener;
struct DesktopApplication;
class UserDefaults;

// How F4 starts an editor on one local file.
struct EditorLaunch
{
    enum class Kind {
        // The application the desktop associates with the file's type.
        defaultApp,
        // The application of a desktop entry (desktopId).
        desktopEntry,
        // program with arguments, the file's path one of them.
        program,
        // The desktop's application for plain text.
        textApp,
    };

    Kind kind = Kind::textApp;
    QString desktopId;
    QString program;
    QStringList arguments;

    bool operator==(const EditorLaunch&) const = default;
};

// The editor F4 opens files in. The setting "f4EditorApp" decides first:
// "system" means the file type's default application, a desktop entry id
// ("org.gnome.TextEditor.desktop") that application, and the path of an
// executable program that program, with the file's path as its one
// argument. Otherwise the user's $VISUAL, else $EDITOR, runs in a terminal;
// with neither (or no terminal), the application for plain text takes it.
class F4Editor
{
public:
    static inline const QString defaultsKey = QStringLiteral("f4EditorApp");
    static inline const QString systemDefault = QStringLiteral("system");

    // What the launch reads of the process's environment.
    struct Environment
    {
        // A variable's value, empty when unset.
        std::function<QString(const char* name)> variable;
        // Whether a path names an executable program.
        std::function<bool(const QString& path)> isExecutable;
        // The terminal that runs a command given after "-e"; none when absent.
        std::function<std::optional<QString>()> terminal;

        static Environment system();
    };

    // The launch for path, given the stored choice (none when unset).
    static EditorLaunch launchFor(const QString& path, const std::optional<QString>& choice,
                                  const Environment& environment);
    // The launch for path by the current setting and environment.
    static EditorLaunch launchFor(const QString& path, const UserDefaults& defaults);
    // The editors to choose from: the desktop's applications for plain
    // text, its default first, then by name. Blocking (the application database).
    static QList<DesktopApplication> installedEditors();

    // Starts it. Blocking; throws OpeningError.
    static void run(const EditorLaunch& launch, const QString& path, DesktopOpener& desktop);
};
