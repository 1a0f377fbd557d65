/*
 * Runs a one-thread server on a Unix socket that answers CBOR requests the way a test wants. The
 * constructor opens the listener and a control pipe, then starts serve(), which polls both
 * together with the open connections. Test threads reach that loop through the pipe: one byte ends
 * it, another makes it close its connections. The script, the recorded requests and the counters
 * are shared between the threads and guarded by m_mutex, while the map of open connections belongs
 * to the loop alone.
 */
#include "tests/Quillmast/admin/FakeHelper.h"

#include "Quillmast/model/admin/AdminWire.h"

#include <QCborMap>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace test {

namespace {

void sendMessage(int fd, const QByteArray& message)
{
    // A message can span several records; each goes out with its own send, and MSG_NOSIGNAL turns
    // a peer that has gone into an error instead of a SIGPIPE that would end the test process.
    for (const QByteArray& record : AdminWire::records(message))
        ::send(fd, record.constData(), record.size(), MSG_NOSIGNAL);
}

}  // namespace

FakeHelper::FakeHelper(QString version)
    : m_socketPath(m_dir(QStringLiteral("helper.sock")))
    , m_version(std::move(version))
{
    m_listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_socketPath);
    std::memcpy(address.sun_path, path.constData(), path.size());
    ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 16);
    ::pipe2(m_stop, O_CLOEXEC);
    // Started last, because serve() uses the listener and the pipe at once. The socket already
    // listens here, so a client can connect as soon as the constructor returns.
    m_thread = std::thread([this] { serve(); });
}

FakeHelper::~FakeHelper()
{
    ::write(m_stop[1], "x", 1);
    // The loop still polls these descriptors until it has read the "x", so they are closed only
    // after the join.
    m_thread.join();
    ::close(m_listener);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

void FakeHelper::setScript(Script script)
{
    QMutexLocker lock(&m_mutex);
    m_script = std::move(script);
}

QList<FakeHelper::Request> FakeHelper::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList FakeHelper::selectors() const
{
    QStringList names;
    // requests() takes the mutex and returns a copy. Locking here as well would deadlock, as
    // QMutex is not recursive by default.
    for (const Request& request : requests())
        names.append(request.selector);
    return names;
}

int FakeHelper::connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void FakeHelper::dropConnections()
{
    QMutexLocker lock(&m_mutex);
    // Each caller waits for its own number: if two ask at once, the second gets 2 and is not
    // released by the first drop. The wait gives up the mutex, which serve() needs to count the
    // drop. Don't call this from a script, which runs on the very thread that does the dropping.
    const int wanted = ++m_dropsAsked;
    ::write(m_stop[1], "d", 1);
    while (m_dropsDone < wanted)
        m_dropped.wait(&m_mutex);
}

void FakeHelper::serve()
{
    // Open connections by descriptor, with their number and their assembler.
    std::map<int, std::pair<int, AdminMessageAssembler>> open;
    for (;;) {
        // Slots 0 and 1 stay the pipe and the listener; connections start at 2, as the loop below
        // expects.
        std::vector<pollfd> watched{{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const auto& entry : open)
            watched.push_back({entry.first, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            char why = 0;
            ::read(m_stop[0], &why, 1);
            if (why == 'x')
                break;
            for (const auto& entry : open)
                ::close(entry.first);
            open.clear();
            QMutexLocker lock(&m_mutex);
            ++m_dropsDone;
            m_dropped.wakeAll();
            continue;
        }
        if (watched[1].revents) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                int number = 0;
                {
                    QMutexLocker lock(&m_mutex);
                    // The number starts at 1 and picks the token: connection 1 is greeted with 32
                    // times 'b', connection 26 with 32 times 'a'.
                    number = ++m_connections;
                }
                open[fd] = {number, AdminMessageAssembler()};
                sendMessage(fd, AdminWire::hello(QByteArray(32, char('a' + number % 26))));
            }
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents)
                continue;
            const int fd = watched[i].fd;
            QByteArray record(70000, '\0');
            // A SOCK_SEQPACKET socket keeps record boundaries, so one recv yields one record. Zero
            // means that the peer has closed, and is treated like an error.
            const ssize_t size = ::recv(fd, record.data(), record.size(), 0);
            auto& [number, assembler] = open[fd];
            const auto state = size <= 0 ? AdminMessageAssembler::State::broken : assembler.add(record.left(size));
            if (state == AdminMessageAssembler::State::broken) {
                ::close(fd);
                open.erase(fd);
                continue;
            }
            if (state != AdminMessageAssembler::State::complete)
                continue;
            const QByteArray message = assembler.takeMessage();
            const QCborMap map = QCborValue::fromCbor(message).toMap();
            const Request request{map.value(QStringLiteral("op")).toString(),
                                  map.value(QStringLiteral("args")).toArray(), number};
            Script script;
            {
                QMutexLocker lock(&m_mutex);
                // Recorded before the answer is sent, so a test that has its reply also finds the
                // request. The script is copied and then run without the lock, which lets it call
                // requests() or setScript().
                m_requests.append(request);
                script = m_script;
            }
            const QCborValue id = map.value(QStringLiteral("id"));
            std::optional<QByteArray> reply;
            if (script)
                reply = script(id, request);
            else if (request.selector == QLatin1String("getVersionWithReply:"))
                reply = AdminWire::reply(id, {m_version});
            else
                reply = AdminWire::reply(id, {true, QCborValue(QCborValue::Null)});
            if (reply && *reply == closeConnection) {
                ::close(fd);
                open.erase(fd);
            } else if (reply) {
                sendMessage(fd, *reply);
            }
        }
    }
    for (const auto& entry : open)
        ::close(entry.first);
}

}  // namespace test
