#pragma once

#include <QObject>

class DualPaneController;
class NotificationCenter;
struct Notification;

// After an edited copy was written back to its server, every pane that
// shows the file's folder lists it again, so its new size and date appear.
// Only the paths are compared, not the servers: a pane on the same folder
// path elsewhere lists again too, which costs one listing and misses nothing.
class RemoteUploadNotices : public QObject
{
    Q_OBJECT

public:
    RemoteUploadNotices(DualPaneController& panes, NotificationCenter& notifications,
                        QObject* parent = nullptr);

    void handleRemoteFileDidUpload(const Notification& notification);

private:
    DualPaneController& m_panes;
};
