#pragma once

#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/transfer/TransferSettings.h"

class DiagnosticLog;
class UserDefaults;

// The copy and the move of one item between any two providers. Each runs
// on the transfer pool under the transfer binding the caller has on the GUI
// thread when it calls (TransferScope): where work hops onto the pool, the
// one place that binds it; below, the providers read it. The coroutine
// resumes on the GUI thread and rethrows the first failure. Shows nothing
// and retries nothing.
class TransferEngine : public ItemTransfer
{
public:
    explicit TransferEngine(UserDefaults& defaults, DiagnosticLog& log);

    QCoro::Task<> performCrossProviderCopy(ItemTransferRequest request) override;
    QCoro::Task<> performCrossProviderMove(ItemTransferRequest request) override;

private:
    TransferSettings m_settings;
    DiagnosticLog& m_log;
};
