#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class UserDefaults;

// A stored value that did not decode. It reads as nothing, and the next save
// first copies it under a key of its own, so writing afresh never loses what
// the user had.
class UnreadableStoredValue
{
public:
    void remember(const UserDefaults& defaults, const QString& key);
    // Copies the remembered value under unreadableKey, once; nothing when none.
    void keepAside(UserDefaults& defaults, const QString& unreadableKey);

private:
    std::optional<QVariant> m_value;
};
