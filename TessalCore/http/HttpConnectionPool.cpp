/*
 * Keeps the idle connections of all origins in one vector, in the order they were put back. take()
 * searches from the back and put() evicts from the front, so the freshest are reused and the
 * stalest go. The mutex guards just the vector; probing and closing sockets happen outside it.
 */
#include "TessalCore/http/HttpConnectionPool.h"

#include "TessalCore/http/HttpConnection.h"

#include <algorithm>

HttpConnectionPool::HttpConnectionPool(int idlePerOrigin)
    : m_idlePerOrigin(idlePerOrigin)
{
}

HttpConnectionPool::~HttpConnectionPool() = default;

std::unique_ptr<HttpConnection> HttpConnectionPool::take(const HttpOrigin& origin)
{
    for (;;) {
        std::unique_ptr<HttpConnection> connection;
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
                if ((*it)->origin() == origin) {
                    connection = std::move(*it);
                    // A reverse iterator's base() is one past its element, so the iterator after
                    // it has the element itself as its base.
                    m_idle.erase(std::next(it).base());
                    break;
                }
            }
        }
        // A server closes idle connections when it likes; such a one is
        // dropped here rather than failing a request.
        if (!connection || connection->isUsableWhenIdle())
            return connection;
    }
}

void HttpConnectionPool::put(std::unique_ptr<HttpConnection> connection)
{
    if (m_idlePerOrigin <= 0)
        return;
    // Closed after the lock is released.
    std::unique_ptr<HttpConnection> dropped;
    std::lock_guard lock(m_mutex);
    // This reference survives the move below, since it points into the connection object, not the
    // unique_ptr.
    const HttpOrigin& origin = connection->origin();
    const auto sameOrigin
        = [&origin](const std::unique_ptr<HttpConnection>& c) { return c->origin() == origin; };
    if (std::count_if(m_idle.begin(), m_idle.end(), sameOrigin) >= m_idlePerOrigin) {
        const auto oldest = std::find_if(m_idle.begin(), m_idle.end(), sameOrigin);
        dropped = std::move(*oldest);
        m_idle.erase(oldest);
    }
    m_idle.push_back(std::move(connection));
}
