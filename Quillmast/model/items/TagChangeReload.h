#pragma once

#include <QObject>

class DualPaneController;
class NotificationCenter;
class PaneManager;
struct Notification;

// Lists a local pane again when tags changed on a file it shows: one in its
// folder, or below it while the pane shows a flat view.
class TagChangeReload : public QObject
{
    Q_OBJECT

public:
    TagChangeReload(DualPaneController& panes, NotificationCenter& notifications, QObject* parent = nullptr);

    void handleTagsDidChange(const Notification& notification);

    static bool concerns(const PaneManager& pane, const QStringList& paths);

private:
    DualPaneController& m_panes;
};
