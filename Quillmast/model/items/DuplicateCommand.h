#pragma once

#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

class BatchCommands;
class CommandRegistry;
class DualPaneController;

// Duplicate and New Folder with Selection on the local disk. Duplicate
// copies each item beside itself under "name copy.ext", "name copy 2.ext"
// and so on; New Folder with Selection asks for a name, makes the folder
// and moves the items into it. The copying and moving is the batch's, with
// its progress, cancel, conflicts, retries and log. Either leaves one undo
// entry named after it and selects what it made. GUI thread only.
class DuplicateCommand : public QObject
{
    Q_OBJECT

public:
    DuplicateCommand(DualPaneController& panes, BatchCommands& batches, QObject* parent = nullptr);

    // duplicate and newFolderWithSelection.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> duplicateSelected();
    QCoro::Task<> newFolderWithSelection();

    // The attempt-th name of a duplicate: the base, " copy" (from the second
    // attempt on " copy 2", " copy 3"...), then the extension. Files and
    // packages keep their extension after the words; other folders keep
    // their whole name as base.
    static QString duplicateName(const QString& name, bool keepsExtension, int attempt);
    // A free name for each item in folder, by path: none may exist there
    // (a dangling link counts) nor repeat another of the run in any letter
    // case. Blocking.
    static QHash<QString, QString> chooseDuplicateNames(const QList<FileItem>& items, const QString& folder);

private:
    DualPaneController& m_panes;
    BatchCommands& m_batches;
};
