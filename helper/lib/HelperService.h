#pragma once

#include "helper/lib/UniqueFd.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

class HelperAuthoriser;
class HelperCallerCheck;

// Accepts clients on a listening SOCK_SEQPACKET socket and serves each on a
// thread of its own, at most 64 at once.
class HelperService
{
public:
    HelperService(UniqueFd listener, std::shared_ptr<const HelperCallerCheck> check,
                  std::shared_ptr<HelperAuthoriser> authoriser);
    ~HelperService();
    HelperService(const HelperService&) = delete;
    HelperService& operator=(const HelperService&) = delete;

    // Serves until stop(); false when the socket cannot be watched.
    bool run();
    // Ends run() and every connection; safe from any thread.
    void stop();

    // The listening socket systemd passed (LISTEN_FDS); invalid when none.
    static UniqueFd systemdListener();
    // A listening socket bound at a path of one's own (tests, a manual run).
    static UniqueFd listenAt(const QString& path);

private:
    void serveConnection(int fd);

    UniqueFd m_listener;
    UniqueFd m_stopEvent;
    std::shared_ptr<const HelperCallerCheck> m_check;
    std::shared_ptr<HelperAuthoriser> m_authoriser;
    std::mutex m_mutex;
    std::condition_variable m_connectionEnded;
    std::set<int> m_connections;
};
