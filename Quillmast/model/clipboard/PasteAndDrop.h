#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/clipboard/PastedItemConflict.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class DualPaneController;
class PaneManager;
class TessalProvider;
struct WindowContext;

struct PasteServices
{
    // Where a paste asks, shows its progress, transfers and records undo;
    // its questions and progress window belong to the context's window.
    const WindowContext* context = nullptr;
    // The system Trash when empty.
    PastedItemConflict::TrashFunction moveToTrash;
};

// Puts pasted or dropped items into a folder of a pane, whatever file
// system the pane shows. All items of one call are one batch: one progress
// window, one set of remembered conflict answers, one error policy, one
// undo entry when both ends are the local disk, one refresh and one summary
// of the items skipped without a question. It takes no transfer slot and
// registers no activity; Cancel in the progress window stops it between
// items. Moves that leave the local disk or come from a server go through
// the engine's verified move, so a source is removed only once its copy is
// confirmed. GUI thread only.
class PasteAndDrop : public QObject
{
    Q_OBJECT

public:
    PasteAndDrop(DualPaneController& panes, PasteServices services, QObject* parent = nullptr);

    // Local files or folders, by path, into folder of pane: the end of a
    // paste and of a drop from the desktop. Paths that no longer exist are
    // left out in silence. Returns when the batch has ended; shows every
    // failure itself.
    QCoro::Task<> transferLocalFiles(QStringList paths, QString folder, PaneManager& pane, bool isMove);
    // The same for items of another provider, read through source.
    QCoro::Task<> transferItems(std::shared_ptr<TessalProvider> source, QStringList paths, QString folder,
                                PaneManager& pane, bool isMove);

    // "Can't put “name” inside itself".
    static QString insideItselfMessage(const QString& name);
    // "Copy 1 Item", "Move 3 Items".
    static QString groupName(FileOperationType operation, int itemCount);

private:
    struct Batch;
    enum class Step { done, skipped, ended };

    QCoro::Task<Step> handleItem(Batch& batch, int index);
    QCoro::Task<Step> transferWithRetry(Batch& batch, FileItem item, QString destPath, bool overwrite,
                                        bool merge);
    QCoro::Task<> transferStep(Batch& batch, const FileItem& item, const QString& destPath, bool overwrite,
                               bool merge);
    QCoro::Task<> finish(Batch& batch);
    void registerUndo(const Batch& batch);

    DualPaneController& m_panes;
    PasteServices m_services;
};
