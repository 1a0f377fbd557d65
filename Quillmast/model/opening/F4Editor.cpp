/*
 * Decides which editor opens a file and starts it. launchFor turns the stored setting and the
 * environment into an EditorLaunch without starting anything, and run carries that out through the
 * DesktopOpener. The environment comes in as functions, so the choice can be worked out against
 * other values than the process's own.
 */
#include "Quillmast/model/opening/F4Editor.h"

#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QProcess>
#include <QStandardPaths>

F4Editor::Environment F4Editor::Environment::system()
{
    return {[](const char* name) { return qEnvironmentVariable(name); },
            [](const QString& path) { return LocalFileInfo::isExecutableFile(path); },
            []() -> std::optional<QString> {
                const QString terminal
                    = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
                // findExecutable answers with an empty string when it finds nothing; launchFor
                // expects no value instead.
                if (terminal.isEmpty())
                    return std::nullopt;
                return terminal;
            }};
}

EditorLaunch F4Editor::launchFor(const QString& path, const std::optional<QString>& choice,
                                 const Environment& environment)
{
    if (choice == systemDefault)
        return {EditorLaunch::Kind::defaultApp, {}, {}, {}};
    // A slash rules out a desktop entry id, so /opt/x.desktop goes on to the executable test.
    if (choice && choice->endsWith(QLatin1String(".desktop")) && !choice->contains(QLatin1Char('/')))
        return {EditorLaunch::Kind::desktopEntry, *choice, {}, {}};
    // A path that is no longer executable is not an error: the choice falls through to the
    // variables below.
    if (choice && choice->startsWith(QLatin1Char('/')) && environment.isExecutable(*choice))
        return {EditorLaunch::Kind::program, {}, *choice, {path}};
    // The user's own editor variable: its words are the command, the path
    // one more argument, never text for a shell.
    for (const char* name : {"VISUAL", "EDITOR"}) {
        // An unset or blank VISUAL gives no words, and EDITOR gets its turn.
        QStringList command = QProcess::splitCommand(environment.variable(name));
        if (command.isEmpty())
            continue;
        const std::optional<QString> terminal = environment.terminal();
        // Trying the next variable would not help, as it needs the same terminal.
        if (!terminal)
            break;
        // With EDITOR set to "vim -n" and the file /tmp/a b.txt, the arguments are -e, vim, -n and
        // /tmp/a b.txt; the space does not split the path.
        return {EditorLaunch::Kind::program,
                {},
                *terminal,
                QStringList{QStringLiteral("-e")} + command + QStringList{path}};
    }
    return {EditorLaunch::Kind::textApp, {}, {}, {}};
}

EditorLaunch F4Editor::launchFor(const QString& path, const UserDefaults& defaults)
{
    return launchFor(path, defaults.string(defaultsKey), Environment::system());
}

QList<DesktopApplication> F4Editor::installedEditors()
{
    QList<DesktopApplication> editors;
    const auto found = DesktopApplications::forContentType(QStringLiteral("text/plain"));
    for (const OpenWithChoice& choice : DesktopApplications::arrange(found))
        editors.append(choice.application);
    return editors;
}

void F4Editor::run(const EditorLaunch& launch, const QString& path, DesktopOpener& desktop)
{
    switch (launch.kind) {
    case EditorLaunch::Kind::defaultApp: desktop.openWithDefaultApp(path); return;
    case EditorLaunch::Kind::desktopEntry: desktop.openWithApp(launch.desktopId, path); return;
    // The path is already among the arguments launchFor built, so it is not passed again.
    case EditorLaunch::Kind::program: desktop.startDetached(launch.program, launch.arguments); return;
    case EditorLaunch::Kind::textApp: desktop.openAsText(path); return;
    }
}
