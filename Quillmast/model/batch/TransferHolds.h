#pragma once

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

class TessalProvider;

// The providers that running and queued copy and move batches work
// through. A pane that leaves a provider asks here before it disconnects
// it: closing a connection under a transfer would cancel the transfer, so
// one still held is disconnected once the last batch using it has ended.
// GUI thread only.
class TransferHolds
{
public:
    using Hold = std::shared_ptr<void>;

    TransferHolds() = default;
    TransferHolds(const TransferHolds&) = delete;
    TransferHolds& operator=(const TransferHolds&) = delete;

    // Made on first use; never destroyed.
    static TransferHolds& shared();

    // provider is held until the returned value goes; it must not outlive
    // this registry.
    [[nodiscard]] Hold hold(std::shared_ptr<TessalProvider> provider);
    bool isHeld(const TessalProvider* provider) const;
    // Runs action once nothing holds provider: at once when nothing does.
    void whenReleased(const std::shared_ptr<TessalProvider>& provider, std::function<void()> action);

private:
    void release(const TessalProvider* provider);

    QHash<const TessalProvider*, int> m_counts;
    QHash<const TessalProvider*, std::vector<std::function<void()>>> m_waiting;
};
