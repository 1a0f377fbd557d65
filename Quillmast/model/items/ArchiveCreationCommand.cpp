/*
 * Checks the active pane and passes its items and folder to the sheet callback; the archive itself
 * is made elsewhere. Word of a finished archive comes back as a notification, not as a return
 * value. The first sheet starts an observation that this object then keeps, and its callback
 * relists whichever pane is active at that moment.
 */
#include "Quillmast/model/items/ArchiveCreationCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/window/DualPaneController.h"

ArchiveCreationCommand::ArchiveCreationCommand(DualPaneController& panes, ArchiveCreationServices services,
                                               QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void ArchiveCreationCommand::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::createArchive, [this](const CommandContext&) { createArchive(); });
}

QCoro::Task<> ArchiveCreationCommand::createArchive()
{
    const QString title = QStringLiteral("Create Archive");
    if (!m_panes.activePaneIsLocal()) {
        auto telling = FileCommandRoutines::tell(
            *m_services.context->prompter,
            FileCommandRoutines::localOnlyAlert(title, m_services.context->window));
        co_await telling;
        co_return;
    }
    PaneManager& pane = m_panes.activePaneManager();
    QList<FileItem> items = pane.itemsForOperation();
    // With only the parent entry in the list, nothing is left after this, so the user gets the
    // "Please select items" alert instead of an empty sheet.
    items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
    if (items.isEmpty()) {
        auto telling = FileCommandRoutines::tell(
            *m_services.context->prompter,
            Alert::message(AlertStyle::informational, title,
                           QStringLiteral("Please select items to add to the archive."),
                           m_services.context->window));
        co_await telling;
        co_return;
    }
    if (!m_services.openSheet)
        co_return;
    m_services.openSheet(items, pane.currentPath());
    observeCreatedArchives();
}

void ArchiveCreationCommand::observeCreatedArchives()
{
    // One observation serves later sheets too: a second call finds the token active and leaves it
    // alone.
    if (m_observation.isActive())
        return;
    QPointer<ArchiveCreationCommand> self(this);
    m_observation = notifications().addObserver(archiveCreated, nullptr, [self](const Notification&) {
        if (self)
            self->m_panes.activePaneManager().startRefresh();
    });
}

NotificationCenter& ArchiveCreationCommand::notifications() const
{
    // Whoever posts archiveCreated must use this same center, or the pane is not relisted.
    NotificationCenter* center = m_services.context->notifications;
    return center ? *center : NotificationCenter::defaultCenter();
}
