/*
 * Keeps the ordered tool list and the map from extension to tool id in memory and answers lookups
 * from there. The constructor loads both values, then seeds an empty list. Later changes alter
 * memory first, save the value they touched and post the notification last, so whoever reacts
 * finds the new state already stored. Launches run on the I/O pool with their own copies of the
 * tool and paths, and the returned task ends when the start has been made or has failed. A stored
 * list that does not decode sets a flag, which makes the next save put the old bytes aside first.
 */
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/externaltools/ExternalToolError.h"
#include "Quillmast/model/externaltools/ExternalToolLauncher.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>

// A well-known program, found by its executable's name.
struct ExternalToolsSettings::Known
{
    const char* name;
    const char* program;
    const char* arguments;
    QStringList extensions;
};

namespace {

QSet<QString> setOf(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

const QStringList kCodeExtensions{
    QStringLiteral("swift"), QStringLiteral("js"),   QStringLiteral("ts"),
    QStringLiteral("py"),    QStringLiteral("json"), QStringLiteral("md"),
    QStringLiteral("txt"),   QStringLiteral("html"), QStringLiteral("css"),
};

}  // namespace

QStringList ExternalToolsSettings::defaultProgramFolders()
{
    // The order counts: installedProgram() takes the first folder that holds the program.
    return {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/snap/bin")};
}

QString ExternalToolsSettings::extensionOf(const QString& path)
{
    const QString name = PathComponents::last(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The test is > 0 and not >= 0: "a.tar.gz" gives "gz", while ".bashrc" (dot at 0) and
    // "Makefile" (no dot, -1) give an empty string.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

ExternalToolsSettings& ExternalToolsSettings::shared()
{
    // Built at the first call, so that call also reads the stored values and may seed and save the
    // list.
    static ExternalToolsSettings settings(UserDefaults::standard(), NotificationCenter::defaultCenter());
    return settings;
}

ExternalToolsSettings::ExternalToolsSettings(UserDefaults& defaults, NotificationCenter& center,
                                             QStringList programFolders, DesktopOpener* desktop)
    : m_defaults(defaults)
    , m_center(center)
    , m_programFolders(std::move(programFolders))
    , m_desktop(desktop ? desktop : &DesktopOpener::system())
{
    // The stored tools must be loaded before the seeding, which takes an empty m_tools to mean
    // that there are none.
    loadTools();
    loadExtensionDefaults();
    setupDefaultTools();
}

std::optional<ExternalTool> ExternalToolsSettings::tool(const QUuid& id) const
{
    for (const ExternalTool& tool : m_tools) {
        if (tool.id == id)
            return tool;
    }
    return std::nullopt;
}

void ExternalToolsSettings::addTool(const ExternalTool& tool)
{
    // A new tool goes last, so defaultTool() considers it after every flagged tool already listed.
    m_tools.append(tool);
    saveTools();
    announce();
}

void ExternalToolsSettings::updateTool(const ExternalTool& tool)
{
    for (ExternalTool& kept : m_tools) {
        if (kept.id == tool.id) {
            kept = tool;
            saveTools();
            announce();
            return;
        }
    }
}

void ExternalToolsSettings::removeTool(const QUuid& id)
{
    m_tools.removeIf([&id](const ExternalTool& tool) { return tool.id == id; });
    // Entries naming the removed id go too, so both values have to be saved below.
    m_extensionDefaults.removeIf([&id](const auto& entry) { return entry.value() == id; });
    saveTools();
    saveExtensionDefaults();
    announce();
}

void ExternalToolsSettings::moveTool(int from, int to)
{
    const int count = int(m_tools.size());
    if (from < 0 || from >= count || to < 0 || to > count)
        return;
    const ExternalTool moved = m_tools.takeAt(from);
    // takeAt has moved everything behind from down by one, so a target further back drops by one
    // as well. With A B C D, moving 0 to 2 takes out A, inserts it at 1 and gives B A C D. A
    // target equal to from or from + 1 leaves the order as it was.
    m_tools.insert(to > from ? to - 1 : to, moved);
    saveTools();
    announce();
}

void ExternalToolsSettings::setDefaultTool(const std::optional<QUuid>& id, const QString& extension)
{
    // Keys are stored in lower case because defaultTool() lower-cases the extension before its
    // lookup.
    const QString key = extension.toLower();
    if (id)
        m_extensionDefaults.insert(key, *id);
    else
        m_extensionDefaults.remove(key);
    saveExtensionDefaults();
    announce();
}

std::optional<ExternalTool> ExternalToolsSettings::defaultTool(const QString& extension) const
{
    const QString key = extension.toLower();
    if (const auto preferred = m_extensionDefaults.constFind(key); preferred != m_extensionDefaults.cend()) {
        // The preferred tool is returned without asking handles() or isDefault, as the user's
        // choice for this extension outranks both. An id that matches no listed tool falls through
        // to the flagged tools.
        if (std::optional<ExternalTool> found = tool(preferred.value()))
            return found;
    }
    for (const ExternalTool& tool : m_tools) {
        if (tool.isDefault && tool.handles(key))
            return tool;
    }
    return std::nullopt;
}

QList<ExternalTool> ExternalToolsSettings::tools(const QString& forExtension) const
{
    QList<ExternalTool> offered;
    for (const ExternalTool& tool : m_tools) {
        if (tool.showInContextMenu && tool.handles(forExtension))
            offered.append(tool);
    }
    return offered;
}

std::optional<QString> ExternalToolsSettings::installedProgram(const QString& name) const
{
    for (const QString& folder : m_programFolders) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (LocalFileInfo::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<ExternalTool> ExternalToolsSettings::installed(const Known& known) const
{
    const std::optional<QString> path = installedProgram(QString::fromUtf8(known.program));
    if (!path)
        return std::nullopt;
    // Each call makes a new id, so the same program found twice gives two records with different
    // ids. The last two values put the tool in the context menu but leave its F4 flag off.
    return ExternalTool{QUuid::createUuid(),
                        QString::fromUtf8(known.name),
                        *path,
                        QString::fromUtf8(known.arguments),
                        setOf(known.extensions),
                        true,
                        false};
}

QList<ExternalTool> ExternalToolsSettings::discoverTools() const
{
    // The empty extension lists make a tool apply to every file.
    static const QList<Known> known{
        {"Visual Studio Code", "code", "{file}", kCodeExtensions + QStringList{QStringLiteral("xml")}},
        {"Sublime Text", "subl", "{file}", {}},
        {"VLC",
         "vlc",
         "{file}",
         {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("mov"),
          QStringLiteral("mp3"), QStringLiteral("flac")}},
    };
    QList<ExternalTool> found;
    for (const Known& candidate : known) {
        const std::optional<ExternalTool> tool = installed(candidate);
        if (!tool)
            continue;
        // Either match is enough: a tool the user renamed is still recognised by its path, and one
        // installed elsewhere by its name.
        const bool listed = std::any_of(m_tools.begin(), m_tools.end(), [&tool](const ExternalTool& kept) {
            return kept.path == tool->path || kept.name == tool->name;
        });
        if (!listed)
            found.append(*tool);
    }
    return found;
}

QCoro::Task<> ExternalToolsSettings::launch(ExternalTool tool, QStringList paths)
{
    DesktopOpener* desktop = m_desktop;
    // The worker captures copies and the opener's pointer instead of this, so it never touches the
    // members, which belong to the GUI thread. The opener must outlive the run.
    auto starting = onIoPool([tool, paths, desktop] { ExternalToolLauncher::launch(tool, paths, *desktop); });
    co_await starting;
}

QCoro::Task<> ExternalToolsSettings::launch(QUuid toolId, QStringList paths)
{
    // The lookup returns a copy, so editing or removing the tool during the wait does not affect
    // this launch.
    const std::optional<ExternalTool> found = tool(toolId);
    if (!found)
        throw ExternalToolError::toolNotConfigured();
    auto launching = launch(*found, std::move(paths));
    co_await launching;
}

QCoro::Task<> ExternalToolsSettings::openWithDefault(QStringList files)
{
    // Needed before files.first() below, which requires a non-empty list.
    if (files.isEmpty())
        co_return;
    // Only the first file decides: for "a.txt" and "b.png" the tool for "txt" gets both. Errors of
    // this launch reach the caller, unlike those of the default applications below.
    if (const std::optional<ExternalTool> preferred = defaultTool(extensionOf(files.first()))) {
        auto launching = launch(*preferred, std::move(files));
        co_await launching;
        co_return;
    }
    DesktopOpener* desktop = m_desktop;
    auto opening = onIoPool([files, desktop] {
        for (const QString& file : files) {
            try {
                desktop->openWithDefaultApp(file);
            } catch (const OpeningError&) {
                // Reported by nothing, as each file opens on its own.
            }
        }
    });
    co_await opening;
}

void ExternalToolsSettings::loadTools()
{
    const std::optional<QByteArray> stored = m_defaults.data(toolsKey);
    if (!stored)
        return;
    if (const std::optional<QList<ExternalTool>> decoded = ExternalTool::decode(*stored))
        m_tools = *decoded;
    else
        m_storedIsUnreadable = true;
}

void ExternalToolsSettings::loadExtensionDefaults()
{
    const std::optional<QByteArray> stored = m_defaults.data(extensionDefaultsKey);
    if (!stored)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const QString idText = entry.value().toString();
        const QUuid id = QUuid::fromString(idText);
        // 36 characters is the length of an id without braces, the form saveExtensionDefaults()
        // writes; a braced one has 38 and is skipped. A value that is no string reads as empty and
        // is skipped too, while the other entries still load.
        if (idText.size() == 36 && !id.isNull())
            m_extensionDefaults.insert(entry.key(), id);
    }
}

void ExternalToolsSettings::setupDefaultTools()
{
    // Only the list in memory is tested, so a user who removed every tool gets the seeds again at
    // the next creation.
    if (!m_tools.isEmpty())
        return;
    static const QList<Known> seeds{
        {"Visual Studio Code", "code", "{file}", kCodeExtensions},
        {"Sublime Text", "subl", "{file}", {}},
        {"Terminal",
         "x-terminal-emulator",
         "",
         {QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh")}},
    };
    for (const Known& seed : seeds) {
        if (const std::optional<ExternalTool> tool = installed(seed))
            m_tools.append(*tool);
    }
    // Saves even when none of the programs is installed, and posts nothing, as this runs during
    // construction.
    saveTools();
}

void ExternalToolsSettings::saveTools()
{
    if (m_storedIsUnreadable) {
        // The old bytes must be copied before the set() below replaces them under toolsKey.
        if (const std::optional<QByteArray> stored = m_defaults.data(toolsKey))
            m_defaults.set(unreadableKey, *stored);
        // Cleared after the first save, or the next one would overwrite the kept bytes with the
        // new, readable list.
        m_storedIsUnreadable = false;
    }
    m_defaults.set(toolsKey, ExternalTool::encode(m_tools));
}

void ExternalToolsSettings::saveExtensionDefaults()
{
    QJsonObject object;
    // Writes ids without braces, as the length check in loadExtensionDefaults() expects.
    for (auto entry = m_extensionDefaults.cbegin(); entry != m_extensionDefaults.cend(); ++entry)
        object.insert(entry.key(), entry.value().toString(QUuid::WithoutBraces).toUpper());
    m_defaults.set(extensionDefaultsKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void ExternalToolsSettings::announce()
{
    m_center.post(externalToolsChanged);
}
