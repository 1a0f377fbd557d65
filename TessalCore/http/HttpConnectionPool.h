#pragma once

#include <memory>
#include <mutex>
#include <vector>

class HttpConnection;
struct HttpOrigin;

// Kept-alive connections waiting for their next request, a few per origin.
// Thread-safe; a connection taken out belongs to its taker alone.
class HttpConnectionPool
{
public:
    explicit HttpConnectionPool(int idlePerOrigin);
    ~HttpConnectionPool();

    // The most recently used idle connection to origin that is still open,
    // or null.
    std::unique_ptr<HttpConnection> take(const HttpOrigin& origin);
    // Keeps a connection whose last response left it open; the oldest of its
    // origin goes when the origin has its fill.
    void put(std::unique_ptr<HttpConnection> connection);

private:
    const int m_idlePerOrigin;
    std::mutex m_mutex;
    // Oldest first.
    std::vector<std::unique_ptr<HttpConnection>> m_idle;
};
