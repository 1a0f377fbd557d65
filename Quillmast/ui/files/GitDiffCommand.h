#pragma once

#include "Quillmast/ui/files/VisualDiffWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class CommandRegistry;
class DualPaneController;
class GitStatusService;
class PaneManager;

// Shows how a file of the active pane differs from its last committed
// text: the committed text on the left, the file on disk on the right, in
// a diff window of its own for every call, so earlier ones stay open,
// centred on the main window. A file without a committed version shows
// nothing; either side beyond LocalText's cap is said to be too large, and
// git is stopped there. Git and the disk are read, and the texts diffed, on
// the I/O pool.
class GitDiffCommand : public QObject
{
    Q_OBJECT

public:
    GitDiffCommand(DualPaneController& panes, GitStatusService& git, QPointer<QObject> window,
                   QObject* parent = nullptr);

    // The command's argument names the item by path (the context menu's
    // row); without one, the single selected item or the cursor item.
    void registerOn(CommandRegistry& registry);

    // The window it opened, or null when there is nothing to compare.
    QCoro::Task<VisualDiffWindow*> showDiff(PaneManager& pane, QString path = {});
    // The same for a local file by its path: the committed text against the
    // file read as UTF-8 (empty when it is not), neither side to be saved.
    QCoro::Task<VisualDiffWindow*> showFileDiff(QString path);

Q_SIGNALS:
    void diffShown(VisualDiffWindow* window);

private:
    DualPaneController& m_panes;
    GitStatusService& m_git;
    QPointer<QObject> m_window;
};
