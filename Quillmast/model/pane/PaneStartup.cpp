/*
 * Works out the tabs, providers and active folder of a new pane and returns them as one PaneStart,
 * whose tables are keyed by tab id. The start-up mode chooses between restoring saved tabs,
 * opening a custom folder and opening the initial path. Whatever is unset or unusable on the way
 * falls back to the initial path, so the result holds at least one tab and a valid active index.
 */
#include "Quillmast/model/pane/PaneStartup.h"

#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneText.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/AppPaths.h"

namespace PaneStartup {

namespace {

QString expandingTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return AppPaths::homeDir();
    // Cutting only the "~" keeps the slash, so "~/Music" becomes the home folder followed by
    // "/Music". A form such as "~name/x" is returned unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return AppPaths::homeDir() + path.mid(1);
    return path;
}

QString customStartFolder(const QString& initialPath, PaneSide side, const PaneDefaults& defaults)
{
    const std::optional<QString> stored = defaults.customStartupPath(side);
    if (!stored)
        return initialPath;
    const QString trimmed = trimmedOfSpacesAndTabs(*stored);
    if (trimmed.isEmpty())
        return initialPath;
    const QString expanded = expandingTilde(trimmed);
    // A stored folder that is not a folder now, for instance because it was deleted, gives the
    // initial path, as an unset or blank setting does.
    return LocalFileInfo::isFolder(expanded) ? expanded : initialPath;
}

PaneStart singleTab(const std::shared_ptr<TessalProvider>& provider, const QString& folder)
{
    PaneStart start;
    start.tabs.append(Tab(folder));
    start.providers.insert(start.tabs.first().id, provider);
    start.currentPath = folder;
    return start;
}

// The saved index is range-checked as a qint64 before it is narrowed to int. It can lie past the
// end because restoredTabs may leave tabs out; then the first tab on the initial path is taken,
// and failing that tab 0.
int activeIndex(const QList<Tab>& tabs, std::optional<qint64> saved, const QString& initialPath)
{
    if (saved && *saved >= 0 && *saved < tabs.size())
        return int(*saved);
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i).path == initialPath)
            return i;
    }
    return 0;
}

PaneStart restoredTabs(const std::shared_ptr<TessalProvider>& provider, const QString& initialPath,
                       PaneSide side, const PaneDefaults& defaults, const PlaceholderFactory& placeholderFor)
{
    PaneStart start;
    QHash<QUuid, std::shared_ptr<TessalProvider>> placeholders;
    for (const SavedTab& saved : defaults.savedTabs(side)) {
        if (!saved.connection) {
            start.tabs.append(Tab(saved.path));
            start.providers.insert(start.tabs.last().id, provider);
            start.credentials.insert(start.tabs.last().id, std::nullopt);
            continue;
        }
        const std::optional<StoredCredential> record
            = StoredCredential::fromJson(*saved.connection, StoredCredential::DateForm::referenceSeconds);
        // Skipped before anything is added, so the tab list and the tables keyed by its ids stay
        // in step.
        if (!record)
            continue;
        // A missing key gives a null pointer, which marks the first tab of this record. Two tabs
        // with the same record id thus end up with one provider object, while a second call to
        // placeholderFor would split them.
        auto placeholder = placeholders.value(record->id);
        if (!placeholder) {
            // The factory must return a provider, not null: displayName is read through it below
            // for root tabs.
            placeholder = placeholderFor(*record);
            placeholders.insert(record->id, placeholder);
        }
        start.tabs.append(Tab(saved.path));
        // A server's root has no name of its own: the tab shows the server's.
        if (saved.path.isEmpty() || saved.path == QLatin1String("/"))
            start.tabs.last().title = placeholder->displayName();
        const QUuid id = start.tabs.last().id;
        start.providers.insert(id, placeholder);
        start.credentials.insert(id, *record);
        start.pendingConnections.insert(id, *record);
    }
    // Reached with no tabs when none were saved or no record decoded. Past this point the list is
    // not empty, which activeIndex relies on when it returns 0 and the lookup of currentPath
    // relies on too.
    if (start.tabs.isEmpty())
        return singleTab(provider, initialPath);
    start.activeTabIndex = activeIndex(start.tabs, defaults.savedActiveTab(side), initialPath);
    start.currentPath = start.tabs.at(start.activeTabIndex).path;
    return start;
}

}  // namespace

PaneStart resolve(const std::shared_ptr<TessalProvider>& provider, bool isLocal, const QString& initialPath,
                  PaneSide side, const PaneDefaults& defaults, const PlaceholderFactory& placeholderFor)
{
    const StartupMode mode = isLocal ? defaults.startupMode(side) : StartupMode::home;
    // A mode outside these cases would leave the switch and start as home does.
    switch (mode) {
    case StartupMode::restore: return restoredTabs(provider, initialPath, side, defaults, placeholderFor);
    case StartupMode::custom: return singleTab(provider, customStartFolder(initialPath, side, defaults));
    case StartupMode::home: break;
    }
    return singleTab(provider, initialPath);
}

}  // namespace PaneStartup
