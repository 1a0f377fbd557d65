#include "Quillmast/model/foldersize/ProviderInstanceId.h"

#include "TessalCore/core/TessalProvider.h"

#include <map>
#include <mutex>

namespace ProviderInstanceId {

namespace {

// Keyed by the owner of each provider, not its address. A weak key keeps the
// owner's bookkeeping alive, so no new provider can pass for one that is
// still in the table; entries of freed providers are dropped, and their
// numbers are never handed out again.
struct Table
{
    std::mutex mutex;
    std::map<std::weak_ptr<TessalProvider>, quint64, std::owner_less<std::weak_ptr<TessalProvider>>> ids;
    quint64 lastId = 0;

    void dropFreed()
    {
        std::erase_if(ids, [](const auto& entry) { return entry.first.expired(); });
    }
};

Table& table()
{
    static Table instance;
    return instance;
}

}  // namespace

quint64 of(const std::shared_ptr<TessalProvider>& provider)
{
    if (!provider)
        return 0;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const std::weak_ptr<TessalProvider> key = provider;
    if (const auto found = t.ids.find(key); found != t.ids.end())
        return found->second;
    t.dropFreed();
    const quint64 id = ++t.lastId;
    t.ids.emplace(key, id);
    return id;
}

}  // namespace ProviderInstanceId
