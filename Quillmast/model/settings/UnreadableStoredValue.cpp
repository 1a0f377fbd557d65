/*
 * Holds one stored value from remember() until keepAside() writes it under another key and forgets
 * it, making later calls do nothing.
 */
#include "Quillmast/model/settings/UnreadableStoredValue.h"

#include "TessalCore/platform/UserDefaults.h"

void UnreadableStoredValue::remember(const UserDefaults& defaults, const QString& key)
{
    m_value = defaults.value(key);
}

void UnreadableStoredValue::keepAside(UserDefaults& defaults, const QString& unreadableKey)
{
    if (!m_value)
        return;
    defaults.set(unreadableKey, *m_value);
    m_value.reset();
}
