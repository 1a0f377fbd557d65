/*
 * Keeps the preset list in memory and writes it whole to the user defaults after each change. The
 * constructor loads it once; add() and remove() edit the list and end in persist(), which stores
 * it and posts the notification.
 */
#include "Quillmast/model/foldersync/SyncletManager.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCollator>

#include <algorithm>

namespace {

QCollator nameCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

SyncletManager& SyncletManager::shared()
{
    static SyncletManager manager(UserDefaults::standard(), NotificationCenter::defaultCenter());
    return manager;
}

SyncletManager::SyncletManager(UserDefaults& defaults, NotificationCenter& center)
    : m_defaults(defaults)
    , m_center(center)
{
    const std::optional<QByteArray> stored = m_defaults.data(storageKey);
    if (!stored)
        return;
    if (const auto decoded = Synclet::decode(*stored))
        m_synclets = *decoded;
    else
        m_storedIsUnreadable = true;
}

void SyncletManager::add(const Synclet& synclet)
{
    const QCollator collator = nameCollator();
    // Replacement and sorting use the same collator, so names that sort as equal count as the
    // same: adding "Home" drops "home".
    m_synclets.removeIf([&](const Synclet& kept) { return collator.compare(kept.name, synclet.name) == 0; });
    m_synclets.append(synclet);
    std::stable_sort(m_synclets.begin(), m_synclets.end(), [&](const Synclet& a, const Synclet& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    persist();
}

void SyncletManager::remove(const QUuid& id)
{
    m_synclets.removeIf([&](const Synclet& kept) { return kept.id == id; });
    // Stores and posts even when no preset had this id.
    persist();
}

void SyncletManager::persist()
{
    // The undecodable bytes must be copied before the list is stored over them. Clearing the flag
    // keeps the next change from replacing that copy with a good list.
    if (m_storedIsUnreadable) {
        if (const std::optional<QByteArray> stored = m_defaults.data(storageKey))
            m_defaults.set(unreadableKey, *stored);
        m_storedIsUnreadable = false;
    }
    m_defaults.set(storageKey, Synclet::encode(m_synclets));
    m_center.post(syncletsDidChange);
}
