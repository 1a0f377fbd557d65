/*
 * Relists the panes that a tag change touches. The notification carries the changed paths; each of
 * the two panes is checked against them by itself, so both, one or neither may refresh.
 */
#include "Quillmast/model/items/TagChangeReload.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/runtime/NotificationCenter.h"

TagChangeReload::TagChangeReload(DualPaneController& panes, NotificationCenter& notifications,
                                 QObject* parent)
    : QObject(parent)
    , m_panes(panes)
{
    notifications.addObserver(
        this, FinderTags::didChangeNotification, nullptr,
        [this](const Notification& notification) { handleTagsDidChange(notification); });
}

void TagChangeReload::handleTagsDidChange(const Notification& notification)
{
    // A notification without a string list under "paths" is ignored, as it cannot be matched to a
    // pane.
    const QVariant paths = notification.userInfo.value(QStringLiteral("paths"));
    if (paths.typeId() != QMetaType::QStringList)
        return;
    for (PaneManager* pane : {&m_panes.leftPaneManager(), &m_panes.rightPaneManager()}) {
        if (concerns(*pane, paths.toStringList()))
            pane->refresh();
    }
}

bool TagChangeReload::concerns(const PaneManager& pane, const QStringList& paths)
{
    if (!pane.isLocalProvider())
        return false;
    const QString& folder = pane.currentPath();
    // The closing slash keeps siblings apart: "/a/b/" does not match "/a/bc/x". The root already
    // ends in one and must not get a second.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const bool flat = pane.flatViewMode() != FlatViewMode::off;
    return std::any_of(paths.begin(), paths.end(), [&](const QString& path) {
        // A direct child counts in either mode; "/a/b/c/x" concerns a pane at "/a/b" only in a
        // flat view.
        return PathComponents::deletingLast(path) == folder || (flat && path.startsWith(prefix));
    });
}
