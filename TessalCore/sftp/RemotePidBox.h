#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>

// The process id a server-side job reported, written by the thread that
// reads the job's output and read by the one that cleans up after a cancel.
class RemotePidBox
{
public:
    void set(qint64 pid)
    {
        const std::lock_guard lock(m_mutex);
        m_value = pid;
    }
    std::optional<qint64> value() const
    {
        const std::lock_guard lock(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<qint64> m_value;
};
