#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/app/WindowContext.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

enum class AlertStyle;
class CommandRegistry;
class DualPaneController;
class FileItem;
class PaneManager;
struct TrashedPath;

// New folder, new file, rename and delete in the active pane. Each asks first (the
// name, or the confirmation with the selection's size) and does the work on
// the I/O pool through the pane's provider; a delete shows its progress and
// asks Retry, Skip, Skip All or Abort for an item that fails. New files
// and folders are made through the pane's provider, so on a server they
// land on the server. Undo is
// recorded for the local disk only: undo acts on local paths, so an entry
// for a server's folder would reach a local folder of the same path.
// GUI thread only.
class FileCommands : public QObject
{
    Q_OBJECT

public:
    static inline const QString confirmDeleteKey = QStringLiteral("confirmDelete");

    FileCommands(DualPaneController& panes, WindowContext services, QObject* parent = nullptr);

    // makeDirectory, newFile, rename, deleteFiles (to the Trash where the
    // first item's volume has one) and deleteImmediately.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> makeDirectory();
    QCoro::Task<> createFile();
    QCoro::Task<> renameCursorItem();
    QCoro::Task<> deleteSelection(bool permanently);

    // Takes a move to the Trash of items that are all applications on the
    // local disk, with their paths: the application remover opens instead.
    using ApplicationHandOver = std::function<void(const QStringList& paths)>;
    void setApplicationHandOver(ApplicationHandOver handOver) { m_applicationHandOver = std::move(handOver); }

    // Not "/", ".", ".." or a name holding "/".
    static bool isUsableName(const QString& name);
    // The selected items, else the cursor's; never the parent-folder row.
    static QList<FileItem> itemsToDelete(const PaneManager& pane);

private:
    // removedWithAdmin: gone for good through the privileged helper, so in no Trash.
    enum class Outcome { done, removedWithAdmin, skipped, aborted };

    QCoro::Task<> tell(AlertStyle style, QString title, QString text);
    // Runs one delete attempt on the I/O pool until it succeeds or the user
    // gives up on the item. A local item refused for lack of rights may be
    // removed for good with administrator rights, asked first when it was
    // to go to the Trash.
    QCoro::Task<Outcome> attemptDelete(std::function<void()> step, FileItem item, bool local, bool toTrash,
                                       bool* skipAll);
    QCoro::Task<std::optional<Outcome>> removeWithAdmin(FileItem item, bool toTrash, bool* skipAll);
    QCoro::Task<bool> confirmPermanentDeleteWithAdmin(FileItem item);
    QCoro::Task<bool> makeDirectoryWithAdmin(QString name, QString path);
    QCoro::Task<bool> shouldReplace(QString name);
    QCoro::Task<> refreshTrashPane(QList<TrashedPath> trashed);
    void log(const QString& message) const;
    static void placeCursor(PaneManager& pane, const QString& name);

    QCoro::Task<bool> handedOverAsApplications(const QList<FileItem>& items);

    DualPaneController& m_panes;
    WindowContext m_services;
    ApplicationHandOver m_applicationHandOver;
};
