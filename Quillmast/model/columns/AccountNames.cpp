#include "Quillmast/model/columns/AccountNames.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace {

// Calls lookup(entry, buffer, size, &found) with a buffer that grows while
// the database answers ERANGE; the entry's name field when one was found.
template <typename Entry, typename Lookup>
std::optional<QString> entryName(Lookup lookup, long sizeHint, char* Entry::*nameField)
{
    std::vector<char> buffer(sizeHint > 0 ? static_cast<size_t>(sizeHint) : 1024);
    Entry entry{};
    Entry* found = nullptr;
    int error = 0;
    // 1 MiB is far beyond any real entry; a database that still asks for
    // more is treated as having none.
    while ((error = lookup(&entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found)
        return std::nullopt;
    return QString::fromLocal8Bit(found->*nameField);
}

class NameCache
{
public:
    template <typename Resolve> QString name(quint32 id, Resolve resolve)
    {
        {
            const QMutexLocker lock(&m_mutex);
            const auto cached = m_names.constFind(id);
            if (cached != m_names.cend())
                return *cached;
        }
        // Resolved outside the lock: the account database may ask a network
        // service, and two threads resolving one id agree anyway.
        const QString resolved = resolve(id).value_or(QString::number(id));
        const QMutexLocker lock(&m_mutex);
        m_names.insert(id, resolved);
        return resolved;
    }

private:
    QMutex m_mutex;
    QHash<quint32, QString> m_names;
};

}  // namespace

namespace AccountNames {

QString userName(quint32 uid)
{
    static NameCache cache;
    return cache.name(uid, [](quint32 id) {
        return entryName<passwd>([id](passwd* entry, char* buffer, size_t size,
                                      passwd** found) { return getpwuid_r(id, entry, buffer, size, found); },
                                 sysconf(_SC_GETPW_R_SIZE_MAX), &passwd::pw_name);
    });
}

QString groupName(quint32 gid)
{
    static NameCache cache;
    return cache.name(gid, [](quint32 id) {
        return entryName<group>([id](group* entry, char* buffer, size_t size,
                                     group** found) { return getgrgid_r(id, entry, buffer, size, found); },
                                sysconf(_SC_GETGR_R_SIZE_MAX), &group::gr_name);
    });
}

}  // namespace AccountNames
