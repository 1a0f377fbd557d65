/*
 * Turns an upload notification into a new listing of the panes concerned. The observer is
 * registered at construction, and the handler takes the file's folder from the notification and
 * compares it with both panes.
 */
#include "Quillmast/model/window/RemoteUploadNotices.h"

#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/runtime/NotificationCenter.h"

RemoteUploadNotices::RemoteUploadNotices(DualPaneController& panes, NotificationCenter& notifications,
                                         QObject* parent)
    : QObject(parent)
    , m_panes(panes)
{
    notifications.addObserver(
        this, RemoteEditManager::remoteFileDidUpload, nullptr,
        [this](const Notification& notification) { handleRemoteFileDidUpload(notification); });
}

void RemoteUploadNotices::handleRemoteFileDidUpload(const Notification& notification)
{
    const QVariant path = notification.userInfo.value(QStringLiteral("path"));
    if (path.typeId() != QMetaType::QString)
        return;
    const QString folder = PathComponents::deletingLast(path.toString());
    // For /docs/a.txt the folder is /docs; if both panes show it, both refresh. The refreshes are
    // started without waiting for them.
    for (PaneManager* pane : {&m_panes.leftPaneManager(), &m_panes.rightPaneManager()}) {
        if (pane->currentPath() == folder)
            pane->refresh();
    }
}
