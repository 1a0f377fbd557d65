#pragma once

#include "helper/lib/HelperAuthoriser.h"
#include "helper/lib/HelperFraming.h"
#include "helper/lib/HelperPeer.h"

#include <QCborArray>

#include <optional>

class HelperCallerCheck;
struct HelperRequest;

// One client connection, served on its own thread, its requests in order.
// The peer is checked at accept and with every record; it then gets a
// random token that each request must carry back, so that a process that
// took the client's place under the same pid (by exec) cannot send in its
// name. A failed check closes the connection unanswered. Each request's
// paths are checked before polkit is asked, and its end is journalled.
class HelperConnection
{
public:
    HelperConnection(int fd, const HelperCallerCheck& check, HelperAuthoriser& authoriser);

    void serve();

private:
    void serveRequests();
    bool admits(const QString& moment);
    // False when the connection is to close.
    bool handle(const QByteArray& message);
    bool answer(const HelperRequest& request);
    // Journals the request's end, then sends the reply or the refusal.
    bool reply(const HelperRequest& request, std::optional<HelperVerdict> verdict, const QCborArray& values);
    bool refuse(const HelperRequest& request, HelperVerdict verdict);

    int m_fd;
    const HelperCallerCheck& m_check;
    HelperAuthoriser& m_authoriser;
    HelperPeer m_peer;
    QByteArray m_token;
    HelperMessageAssembler m_assembler;
};
