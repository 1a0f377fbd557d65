/*
 * Opens a create-archive panel over the caller's top-level window and turns its success report
 * into a notification. createArchive returns as soon as the panel shows; the rest happens in the
 * onComplete callback, which also hears of cancellations.
 */
#include "Quillmast/ui/archives/ArchiveCreationManager.h"

#include "Quillmast/model/items/ArchiveCreationCommand.h"
#include "TessalCore/runtime/NotificationCenter.h"

ArchiveCreationManager::ArchiveCreationManager(CreateArchivePanelServices services,
                                               NotificationCenter* notifications, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_notifications(notifications ? notifications : &NotificationCenter::defaultCenter())
{
}

void ArchiveCreationManager::createArchive(const QList<FileItem>& items, const QString& destinationPath,
                                           QWidget* parentWindow)
{
    if (!parentWindow || items.isEmpty())
        return;
    auto* panel = new CreateArchivePanel(items, destinationPath, m_services, parentWindow->window());
    m_currentPanel = panel;
    // The panel is the window's child, not this object's, so it can outlive the manager; the
    // guarded pointer turns a late report into a no-op.
    QPointer<ArchiveCreationManager> self(this);
    panel->onComplete = [self](bool success, std::optional<QString> path) {
        if (!self)
            return;
        self->m_currentPanel = nullptr;
        if (success && path)
            self->m_notifications->post(ArchiveCreationCommand::archiveCreated, nullptr,
                                        {{QStringLiteral("path"), *path}});
    };
    panel->setWindowModality(Qt::WindowModal);
    panel->show();
}
