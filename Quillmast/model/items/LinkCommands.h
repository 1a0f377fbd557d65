#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

class AdminClient;
class CommandRegistry;
class DualPaneController;
class FileItem;
class FileOperationUndoManager;
class UserPrompter;

// Make Link, Make Symlink and Make Symlink in Other Pane: a symbolic link to
// each item of the active pane's local folder, beside it under "name alias"
// (Make Link stands in for the aliases this desktop lacks) or "name
// symlink" (numbered from 2 when taken), or in the other pane's
// local folder under the item's own name where free. Every link holds the
// item's absolute path, also beside it, so it survives being moved. One
// undo entry per run; the pane that received the links is listed again
// and selects them. A symbolic link the user's rights refuse may be made
// with administrator rights instead, asked per link. GUI thread only; the
// links are made on the I/O pool.
class LinkCommands : public QObject
{
    Q_OBJECT

public:
    enum class Kind { alias, symlink, symlinkInOtherPane };

    struct Outcome
    {
        QStringList created;
        // Why the run stopped early; empty when every link was made.
        QString failure;
        // The link that failed, and whether the user's rights refused it.
        QString failedLink;
        bool refusedForRights = false;
    };

    LinkCommands(DualPaneController& panes, UserPrompter& prompter, FileOperationUndoManager& undo,
                 QPointer<QObject> window, AdminClient* admin = nullptr, QObject* parent = nullptr);

    // makeAlias, makeSymlink and makeSymlinkInOtherPane.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> makeLinks(Kind kind);

    // The candidate names for a link to name, first to last tried.
    static QString linkName(Kind kind, const QString& name, int attempt);
    // Makes the links in folder, stopping at the first failure. Blocking.
    static Outcome makeLinksIn(Kind kind, const QList<FileItem>& items, const QString& folder);

private:
    // skipped when the user declined or cancelled the password prompt;
    // failed once the failure is told, which ends the run.
    enum class AdminLink { made, skipped, failed };
    QCoro::Task<AdminLink> makeLinkWithAdmin(QString source, QString link);

    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    FileOperationUndoManager& m_undo;
    QPointer<QObject> m_window;
    AdminClient* m_admin;
};
