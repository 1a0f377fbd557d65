/*
 * Maps each terminal choice to its stored value, its shown name and the programs that can stand
 * for it, and finds the one present on this system. One table feeds the conversions, the names and
 * the lookups. appURL() gives a path, which for the custom choice may be a desktop entry;
 * entryProgram() then turns such an entry into a program. The choice and custom path are kept in
 * UserDefaults, and nothing is cached, so each call sees the current settings and disk.
 */
#include "Quillmast/model/platform/ExternalTerminalApp.h"

#include "Quillmast/model/platform/DesktopEntry.h"
#include "Quillmast/model/platform/ExternalTerminal.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/UserDefaults.h"

#include <cstdlib>

namespace {

// One terminal choice. raw is what gets stored, so changing it would orphan saved settings, while
// displayName can change freely.
struct Row
{
    ExternalTerminalApp app;
    const char* raw;
    const char* displayName;
    // The programs standing for it here, in order of preference.
    QStringList programs;
};

const QList<Row>& rows()
{
    // The desktop's own first, then those that open a shell in their
    // working folder when given no arguments.
    static const QList<Row> table{
        {ExternalTerminalApp::terminal,
         "terminal",
         "Terminal",
         {QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"), QStringLiteral("konsole"),
          QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"), QStringLiteral("tilix"),
          QStringLiteral("kitty"), QStringLiteral("alacritty"), QStringLiteral("foot"),
          QStringLiteral("xterm")}},
        {ExternalTerminalApp::warp, "warp", "Warp", {QStringLiteral("warp-terminal")}},
        {ExternalTerminalApp::ghostty, "ghostty", "Ghostty", {QStringLiteral("ghostty")}},
        {ExternalTerminalApp::other, "other", "Other", {}},
    };
    return table;
}

const Row& rowOf(ExternalTerminalApp app)
{
    // The enum value is the index, so the table must keep the order of the enum: warp is 1 and has
    // to be the second row.
    return rows().at(int(app));
}

bool isDesktopEntryFile(const QString& path)
{
    return path.endsWith(QLatin1String(".desktop")) && LocalFileInfo::exists(path)
        && !LocalFileInfo::isFolder(path);
}

}  // namespace

QString toRaw(ExternalTerminalApp app)
{
    return QString::fromUtf8(rowOf(app).raw);
}

std::optional<ExternalTerminalApp> externalTerminalAppFromRaw(const QString& raw)
{
    for (const Row& row : rows()) {
        if (raw == QLatin1String(row.raw))
            return row.app;
    }
    return std::nullopt;
}

QList<ExternalTerminalApp> ExternalTerminalApps::allCases()
{
    QList<ExternalTerminalApp> all;
    for (const Row& row : rows())
        all.append(row.app);
    return all;
}

QString ExternalTerminalApps::displayName(ExternalTerminalApp app)
{
    return QString::fromUtf8(rowOf(app).displayName);
}

ExternalTerminalApp ExternalTerminalApps::current(const UserDefaults& defaults)
{
    // An absent setting is looked up as empty text, which matches no row, so it takes the same
    // fallback as an unknown value.
    return externalTerminalAppFromRaw(defaults.string(ExternalTerminal::choiceKey).value_or(QString()))
        .value_or(ExternalTerminalApp::terminal);
}

void ExternalTerminalApps::setCurrent(UserDefaults& defaults, ExternalTerminalApp app)
{
    defaults.set(ExternalTerminal::choiceKey, toRaw(app));
}

std::optional<QString> ExternalTerminalApps::customAppPath(const UserDefaults& defaults)
{
    return defaults.string(ExternalTerminal::customAppPathKey);
}

void ExternalTerminalApps::setCustomAppPath(UserDefaults& defaults, const std::optional<QString>& path)
{
    if (path)
        defaults.set(ExternalTerminal::customAppPathKey, *path);
    else
        defaults.remove(ExternalTerminal::customAppPathKey);
}

std::optional<QString> ExternalTerminalApps::appURL(ExternalTerminalApp app, const UserDefaults& defaults,
                                                    const QString& searchPath)
{
    if (app == ExternalTerminalApp::other) {
        const QString path = customAppPath(defaults).value_or(QString());
        // A relative path would depend on the working folder. A desktop entry needs no execute
        // permission because it is only read; any other file must be executable.
        if (path.startsWith(QLatin1Char('/'))
            && (isDesktopEntryFile(path) || LocalFileInfo::isExecutableFile(path)))
            return path;
        return std::nullopt;
    }
    // Each name is tried in every folder before the next name, so preference beats folder order.
    // With "/a:/b", konsole in /a and gnome-terminal in /b, the result is /b/gnome-terminal.
    for (const QString& name : rowOf(app).programs) {
        if (std::optional<QString> found = findInPath(name, searchPath))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> ExternalTerminalApps::programName(ExternalTerminalApp app,
                                                         const UserDefaults& defaults,
                                                         const QString& searchPath)
{
    const std::optional<QString> found = appURL(app, defaults, searchPath);
    if (!found || isDesktopEntryFile(*found))
        return std::nullopt;
    // With a null buffer realpath() allocates the result, which is freed below, after decode() has
    // been given a copy of it. If it fails, the unresolved path is used. A link
    // /usr/bin/x-terminal-emulator to /usr/bin/konsole gives "konsole".
    char* target = ::realpath(PathCodec::encode(*found).constData(), nullptr);
    const QString resolved = target ? PathCodec::decode(QByteArray(target)) : *found;
    std::free(target);
    return PathComponents::last(resolved);
}

// An unreadable file, bytes that don't parse and an Exec line that can't be split all end as none,
// so the caller sees one kind of failure.
std::optional<QString> ExternalTerminalApps::entryProgram(const QString& path, const QString& searchPath)
{
    std::optional<DesktopEntry> entry;
    try {
        entry = DesktopEntry::parse(RegularFileReader::read(path));
    } catch (const TessalError&) {
        return std::nullopt;
    }
    const QString program = entry ? entry->program() : QString();
    if (program.startsWith(QLatin1Char('/')))
        return LocalFileInfo::isExecutableFile(program) ? std::optional<QString>(program) : std::nullopt;
    // An absolute path was settled above, so a slash here means a relative path such as
    // "bin/term", which is neither absolute nor a name to look up.
    if (program.isEmpty() || program.contains(QLatin1Char('/')))
        return std::nullopt;
    return findInPath(program, searchPath);
}

std::optional<QString> ExternalTerminalApps::findInPath(const QString& name, const QString& searchPath)
{
    // By PATH convention an empty part means the current folder, so it is skipped like a relative
    // one: "/usr/bin::bin" searches /usr/bin alone.
    for (const QString& folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative entry would depend on wherever the application was started.
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString candidate = folder + QLatin1Char('/') + name;
        if (LocalFileInfo::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}
