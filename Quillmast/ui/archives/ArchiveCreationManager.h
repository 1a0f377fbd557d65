#pragma once

#include "Quillmast/ui/archives/CreateArchivePanel.h"

#include <QObject>
#include <QPointer>

class NotificationCenter;

// Opens the create-archive sheet of one main window and keeps it while it
// is up; each archive the sheet writes is announced as "ArchiveCreated"
// with its path under "path". GUI thread only.
class ArchiveCreationManager : public QObject
{
    Q_OBJECT

public:
    // None: the default notification center.
    explicit ArchiveCreationManager(CreateArchivePanelServices services,
                                    NotificationCenter* notifications = nullptr, QObject* parent = nullptr);

    // A window-modal sheet of parentWindow for the items; nothing without
    // a window or items.
    void createArchive(const QList<FileItem>& items, const QString& destinationPath, QWidget* parentWindow);

    CreateArchivePanel* currentPanel() const { return m_currentPanel; }

private:
    CreateArchivePanelServices m_services;
    NotificationCenter* m_notifications;
    QPointer<CreateArchivePanel> m_currentPanel;
};
