#pragma once

#include "TessalCore/core/FileItem.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>

class TessalProvider;

// What one item's transfer reports: the fraction of the item done and the
// files of it finished. Called from any thread.
using TransferProgressFunction = std::function<void(double fraction, int filesDone)>;

// One item (a file or a whole folder) to bring to a full destination path.
// Cancel, pause and the rate cap come from the transfer binding
// (TransferScope) in force when the transfer starts.
struct ItemTransferRequest
{
    FileItem item;
    QString destPath;
    std::shared_ptr<TessalProvider> sourceProvider;
    std::shared_ptr<TessalProvider> destProvider;
    bool overwrite = false;
    TransferProgressFunction progress;
    qint64 sizeHint = 0;
};

// The copy and the move of one item between any two providers. Folder
// merges and the batches go through it, so tests can stand in for it.
// Both run on the GUI thread and wait for the providers on the transfer
// pool; both throw the first failure.
class ItemTransfer
{
public:
    virtual ~ItemTransfer() = default;

    virtual QCoro::Task<> performCrossProviderCopy(ItemTransferRequest request) = 0;
    virtual QCoro::Task<> performCrossProviderMove(ItemTransferRequest request) = 0;
};
