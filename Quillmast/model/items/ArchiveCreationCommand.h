#pragma once

#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class CommandRegistry;
class DualPaneController;
struct WindowContext;

struct ArchiveCreationServices
{
    // Where it asks and hears of new archives (the default center when
    // the context has none), and the window its alerts are sheets of.
    const WindowContext* context = nullptr;
    // Opens the create-archive sheet for the items with the folder that
    // receives the archive; nothing opens without it.
    std::function<void(const QList<FileItem>& items, const QString& destination)> openSheet;
};

// Create Archive: the active pane's marked items, else its cursor item, go
// to the create-archive sheet with the pane's folder as the destination. A
// pane that is not on the local disk (a server, an archive) is told the
// command is not available there. Every "ArchiveCreated" after the first
// sheet relists the pane that is active then, once per archive.
class ArchiveCreationCommand : public QObject
{
    Q_OBJECT

public:
    // Posted with the user-info key "path", the new archive's full path.
    static inline const QString archiveCreated = QStringLiteral("ArchiveCreated");

    ArchiveCreationCommand(DualPaneController& panes, ArchiveCreationServices services,
                           QObject* parent = nullptr);

    // createArchive, always available: it explains itself where it cannot act.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> createArchive();

private:
    void observeCreatedArchives();
    NotificationCenter& notifications() const;

    DualPaneController& m_panes;
    ArchiveCreationServices m_services;
    NotificationToken m_observation;
};
