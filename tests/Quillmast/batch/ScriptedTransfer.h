/*
 * Passes copies and moves on to a real engine, after running the step a test has queued for the
 * item's name, if there is one. Both operations go through run, so they share the queues and the
 * list of attempts.
 */
#pragma once

#include "Quillmast/model/transfer/TransferEngine.h"
#include "TessalCore/core/TessalError.h"

#include <QHash>
#include <QStringList>

#include <deque>
#include <functional>

namespace test {

// The engine, with scripted failures: each step queued for an item's name
// runs in place of that item's next attempt (and throws).
class ScriptedTransfer : public ItemTransfer
{
public:
    using Step = std::function<void(const ItemTransferRequest&)>;

    ScriptedTransfer(UserDefaults& defaults, DiagnosticLog& log)
        : m_engine(defaults, log)
    {
    }

    QCoro::Task<> performCrossProviderCopy(ItemTransferRequest request) override
    {
        return run(std::move(request), true);
    }
    QCoro::Task<> performCrossProviderMove(ItemTransferRequest request) override
    {
        return run(std::move(request), false);
    }

    QHash<QString, std::deque<Step>> steps;
    QStringList attempts;

private:
    QCoro::Task<> run(ItemTransferRequest request, bool copy)
    {
        // Noted before the step can throw, so failed attempts count as well.
        attempts.append(request.item.name());
        std::deque<Step>& queued = steps[request.item.name()];
        if (!queued.empty()) {
            const Step step = queued.front();
            // Removed before it runs: a throw would skip the removal, and the next attempt would
            // meet the same step again.
            queued.pop_front();
            // A step that returns without throwing lets the engine carry out the attempt after
            // all.
            step(request);
        }
        auto running
            = copy ? m_engine.performCrossProviderCopy(request) : m_engine.performCrossProviderMove(request);
        co_await running;
    }

    TransferEngine m_engine;
};

inline ScriptedTransfer::Step failWith(const TessalError& error)
{
    return [error](const ItemTransferRequest&) { throw error; };
}

}  // namespace test
