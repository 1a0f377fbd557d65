/*
 * Keeps secrets in a hash under "service/account" and counts how often they are read and stored,
 * with one mutex around it all so that a test can look on while another thread uses it. Locking
 * makes password() throw, but leaves setPassword() and key() working.
 */
#pragma once

#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/platform/Keychain.h"

#include <QHash>
#include <QMutex>

namespace test {

// A keychain in memory that can be made to fail its lookups.
class MemoryKeychain : public Keychain
{
public:
    std::optional<QByteArray> password(const QString& service, const QString& account) const override
    {
        QMutexLocker lock(&m_mutex);
        // Counted before the lock check, so a lookup that throws counts too.
        ++m_lookups;
        if (m_locked)
            throw KeychainException(service, account, QStringLiteral("The keyring is locked"));
        return m_items.contains(service + '/' + account) ? std::optional(m_items.value(service + '/' + account))
                                                         : std::nullopt;
    }
    void setPassword(const QString& service, const QString& account, const QString&,
                     const QByteArray& secret) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_stores;
        m_items.insert(service + '/' + account, secret);
    }

    void setLocked(bool locked)
    {
        QMutexLocker lock(&m_mutex);
        m_locked = locked;
    }
    // Reads the audit log's key for the test itself: it neither counts as a lookup nor fails while
    // the keychain is locked.
    std::optional<QByteArray> key() const
    {
        QMutexLocker lock(&m_mutex);
        const QString name = AdminAuditLog::keyService + '/' + AdminAuditLog::keyAccount;
        return m_items.contains(name) ? std::optional(m_items.value(name)) : std::nullopt;
    }
    int stores() const
    {
        QMutexLocker lock(&m_mutex);
        return m_stores;
    }
    int lookups() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lookups;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
    bool m_locked = false;
    int m_stores = 0;
    mutable int m_lookups = 0;
};

}  // namespace test
