#pragma once

#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborValue>
#include <QList>
#include <QMutex>
#include <QWaitCondition>
#include <QString>

#include <functional>
#include <optional>
#include <thread>

namespace test {

// A stand-in for the installed helper on a socket of its own: it greets
// each connection with a token, keeps every request it gets and answers as
// its script says. By default it reports its version and succeeds at
// everything else.
class FakeHelper
{
public:
    struct Request
    {
        QString selector;
        QCborArray arguments;
        int connection = 0;
    };
    // The message to answer with (AdminWire's reply or refusal), none to
    // leave the request unanswered, or "close" to end the connection.
    using Script = std::function<std::optional<QByteArray>(const QCborValue& id, const Request& request)>;
    static inline const QByteArray closeConnection = QByteArrayLiteral("close");

    explicit FakeHelper(QString version = QStringLiteral("1.2.0"));
    ~FakeHelper();
    FakeHelper(const FakeHelper&) = delete;
    FakeHelper& operator=(const FakeHelper&) = delete;

    QString socketPath() const { return m_socketPath; }
    void setScript(Script script);
    QList<Request> requests() const;
    // The selectors asked, in order.
    QStringList selectors() const;
    int connections() const;
    // Ends every open connection, as a helper that stops does; returns once they are closed.
    void dropConnections();

private:
    void serve();

    TempDir m_dir;
    QString m_socketPath;
    QString m_version;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    mutable QMutex m_mutex;
    Script m_script;
    QList<Request> m_requests;
    int m_connections = 0;
    int m_dropsAsked = 0;
    int m_dropsDone = 0;
    QWaitCondition m_dropped;
    std::thread m_thread;
};

}  // namespace test
