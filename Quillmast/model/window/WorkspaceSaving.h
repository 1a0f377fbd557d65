#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class DualPaneController;
class NotificationCenter;
class UserPrompter;
class WorkspaceManager;
struct Notification;

// The main window's answer to "saveWorkspaceRequested": inside the post it
// adds a workspace of the left and right panes' folders and saved
// connections, under the name in the user info. A request without a text
// name is ignored. A pane folder that is not UTF-8 cannot be stored: the
// save is refused and an alert names the folder. GUI thread.
class WorkspaceSaving : public QObject
{
    Q_OBJECT

public:
    // window: what the refusal alert is a sheet of.
    WorkspaceSaving(DualPaneController& panes, WorkspaceManager& store, NotificationCenter& center,
                    UserPrompter& prompter, QObject* window = nullptr, QObject* parent = nullptr);

private:
    void onSaveRequested(const Notification& notification);
    QCoro::Task<> refuse(QString path);

    DualPaneController& m_panes;
    WorkspaceManager& m_store;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
