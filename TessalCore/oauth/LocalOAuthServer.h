#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <utility>

// The one-shot listener on 127.0.0.1 that receives the browser's redirect
// at the end of an authorisation. listen() takes the port; waitForCallback()
// serves one request and closes everything, on every outcome. A connection
// that sends nothing neither holds the wait past its deadline nor keeps
// the redirect out: the first connection that sends bytes is the one read.
class LocalOAuthServer
{
public:
    explicit LocalOAuthServer(quint16 port);
    ~LocalOAuthServer();
    LocalOAuthServer(const LocalOAuthServer&) = delete;
    LocalOAuthServer& operator=(const LocalOAuthServer&) = delete;

    // Binds and listens; throws OAuthError authorizationFailed ("Failed to
    // bind to port N" when the port is taken).
    void listen();
    // The bound address and port (port 0 asks the system for one).
    QString address() const;
    quint16 port() const;

    // (code, state) of the redirect, or OAuthError: callbackTimeout when no
    // request came in time, authorizationFailed otherwise. Blocking.
    std::pair<QString, QString> waitForCallback(std::chrono::milliseconds timeout);
    // Ends a wait at once with cancelled; from any thread.
    void stop();

private:
    void closeListener();

    quint16 m_port;
    int m_listener = -1;
    int m_stop = -1;
};
