#pragma once

#include "Quillmast/model/externaltools/ExternalTool.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class DesktopOpener;
class NotificationCenter;
class UserDefaults;

// The user's external tools, in the user's order, and the tool each
// extension prefers. Both are stored as JSON data in the user defaults at
// every change, which posts "ExternalToolsChanged". An empty list is seeded
// at creation with the well-known programs installed here. GUI thread only.
class ExternalToolsSettings
{
public:
    static inline const QString toolsKey = QStringLiteral("ExternalTools");
    static inline const QString extensionDefaultsKey = QStringLiteral("ExternalToolsExtensionDefaults");
    // Where a stored list that did not decode is kept before anything is
    // stored over it: one bad record must not cost every tool for good.
    static inline const QString unreadableKey = QStringLiteral("ExternalTools.unreadable");
    static inline const QString externalToolsChanged = QStringLiteral("ExternalToolsChanged");

    // The folders seeding and discovery look for well-known programs in.
    static QStringList defaultProgramFolders();

    // The extension the tools are looked up by: the text after the last dot
    // of the path's last component; none for a name that only starts with one.
    static QString extensionOf(const QString& path);

    // The application's tools.
    static ExternalToolsSettings& shared();

    // Loads both values and seeds an empty list. desktop: the desktop's own when null.
    ExternalToolsSettings(UserDefaults& defaults, NotificationCenter& center,
                          QStringList programFolders = defaultProgramFolders(),
                          DesktopOpener* desktop = nullptr);

    const QList<ExternalTool>& tools() const { return m_tools; }
    // Lower-case extension to the id of its preferred tool.
    const QHash<QString, QUuid>& extensionDefaults() const { return m_extensionDefaults; }

    std::optional<ExternalTool> tool(const QUuid& id) const;
    void addTool(const ExternalTool& tool);
    // Replaces the tool with the same id; nothing happens when there is none.
    void updateTool(const ExternalTool& tool);
    // Removes the tool and the extension entries naming it; saves and posts
    // even for an unknown id.
    void removeTool(const QUuid& id);
    // Moves the tool at from to before the tool now at to (count: the end);
    // nothing happens unless 0 <= from < count and 0 <= to <= count.
    void moveTool(int from, int to);
    // Sets, or with no id removes, the extension's preferred tool.
    void setDefaultTool(const std::optional<QUuid>& id, const QString& extension);

    // The tool F4 uses for the extension: its preferred tool, else the first
    // "Use for F4" tool that handles it.
    std::optional<ExternalTool> defaultTool(const QString& extension) const;
    // The tools the item context menu offers for the extension, in order.
    QList<ExternalTool> tools(const QString& forExtension) const;
    // Records for the well-known programs installed here that are not listed
    // yet by path or by name; nothing is added.
    QList<ExternalTool> discoverTools() const;

    // Starts the tool on paths without waiting for it to end. Throws
    // ExternalToolError or OpeningError.
    QCoro::Task<> launch(ExternalTool tool, QStringList paths);
    // Throws toolNotConfigured for an unknown id.
    QCoro::Task<> launch(QUuid toolId, QStringList paths);
    // All files with the preferred tool of the first one's extension, else
    // each in its default application, failures unreported.
    QCoro::Task<> openWithDefault(QStringList files);

private:
    struct Known;

    void loadTools();
    void loadExtensionDefaults();
    void setupDefaultTools();
    void saveTools();
    void saveExtensionDefaults();
    void announce();
    std::optional<QString> installedProgram(const QString& name) const;
    std::optional<ExternalTool> installed(const Known& known) const;

    UserDefaults& m_defaults;
    NotificationCenter& m_center;
    const QStringList m_programFolders;
    DesktopOpener* m_desktop;
    QList<ExternalTool> m_tools;
    QHash<QString, QUuid> m_extensionDefaults;
    bool m_storedIsUnreadable = false;
};
