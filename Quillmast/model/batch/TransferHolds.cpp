/*
 * Counts the live holds on each provider, keyed by address, and postpones actions until the count
 * reaches zero. Each hold is a shared_ptr whose deleter calls release(), so copies of one hold
 * count once and the last copy to go lowers the count.
 */
#include "Quillmast/model/batch/TransferHolds.h"

#include "TessalCore/core/TessalProvider.h"

TransferHolds& TransferHolds::shared()
{
    static auto* holds = new TransferHolds;
    return *holds;
}

TransferHolds::Hold TransferHolds::hold(std::shared_ptr<TessalProvider> provider)
{
    const TessalProvider* held = provider.get();
    ++m_counts[held];
    // The provider itself stays alive with the hold, so the address cannot
    // come back as another provider's while it is counted.
    return Hold(new std::shared_ptr<TessalProvider>(std::move(provider)), [this, held](void* kept) {
        // This may destroy the provider, so release() uses the address as a key only.
        delete static_cast<std::shared_ptr<TessalProvider>*>(kept);
        release(held);
    });
}

bool TransferHolds::isHeld(const TessalProvider* provider) const
{
    return m_counts.value(provider) > 0;
}

void TransferHolds::whenReleased(const std::shared_ptr<TessalProvider>& provider,
                                 std::function<void()> action)
{
    if (!isHeld(provider.get())) {
        action();
        return;
    }
    m_waiting[provider.get()].push_back(std::move(action));
}

void TransferHolds::release(const TessalProvider* provider)
{
    if (--m_counts[provider] > 0)
        return;
    m_counts.remove(provider);
    // Taken out before running, so an action that calls hold() or whenReleased() again does not
    // alter the list being walked.
    const std::vector<std::function<void()>> actions = m_waiting.take(provider);
    for (const std::function<void()>& action : actions)
        action();
}
