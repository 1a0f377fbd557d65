#pragma once

#include "helper/lib/UniqueFd.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QString>

namespace test {

// The client's side of a helper connection: reads the hello, sends requests
// with its token, reads the replies. A closed connection reads as an empty
// map.
class HelperTestClient
{
public:
    explicit HelperTestClient(const QString& socketPath);
    // A connection made by someone else, on an open descriptor.
    explicit HelperTestClient(int fd)
        : m_fd(fd)
    {
    }

    bool isConnected() const { return m_fd.isValid(); }
    int fd() const { return m_fd.get(); }
    QByteArray token() const { return m_token; }
    // The hello read; false when the helper closed the connection instead.
    bool readHello();

    QCborMap call(const QString& selector, const QCborArray& arguments);
    void sendRequest(const QString& selector, const QCborArray& arguments, const QByteArray& token);
    // Sends raw records as they are.
    void sendRecord(const QByteArray& record);
    void sendMessage(const QByteArray& message);
    QCborMap readReply();
    // Whether the helper has closed the connection (reads to its end).
    bool isClosedByHelper();
    void close() { m_fd.reset(); }

private:
    UniqueFd m_fd;
    QByteArray m_token;
    qint64 m_nextId = 1;
};

}  // namespace test
