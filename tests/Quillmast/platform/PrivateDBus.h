#pragma once

#include <QString>

namespace test {

// A dbus-daemon of the test's own, listening in folder and stopped when
// this goes; nothing is activated on demand.
class PrivateDBus
{
public:
    // type is "session" or "system", as the bus's configuration names it.
    PrivateDBus(const QString& folder, const QString& type);
    ~PrivateDBus();
    PrivateDBus(const PrivateDBus&) = delete;
    PrivateDBus& operator=(const PrivateDBus&) = delete;

    // Empty when the daemon did not start.
    const QString& address() const { return m_address; }

private:
    QString m_address;
    qint64 m_pid = 0;
};

}  // namespace test
