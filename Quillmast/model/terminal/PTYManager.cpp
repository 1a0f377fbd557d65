/*
 * Runs a shell over pipes and reports its output, folder and exit through queued calls. start
 * spawns the child and two threads: a reader that queues chunks to handleOutput, and a detached
 * reaper that posts the exit to onChildExited. m_generation ties an exit to the start it came
 * from, and the eventfd in m_stopReader wakes the reader so it can be joined. stopReader has to
 * come before m_child is replaced or released, as the reader works on raw descriptors taken from
 * the child object.
 */
#include "Quillmast/model/terminal/PTYManager.h"

#include "Quillmast/model/terminal/PTYError.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/process/SpawnedChild.h"
#include "TessalCore/transfer/ChildProcessHandle.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <span>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Covers C0, DEL and the C1 range 0x80 to 0x9f; cdCommand refuses a path holding one.
bool isControlCharacter(QChar character)
{
    const char16_t code = character.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

// Reads both output streams until each has ended or `stop` becomes
// readable, handing every chunk to `deliver`.
void readStreams(int output, int error, int stop, const std::function<void(QByteArray)>& deliver)
{
    pollfd entries[] = {{output, POLLIN, 0}, {error, POLLIN, 0}, {stop, POLLIN, 0}};
    // poll skips negative descriptors, so a stream that has ended is switched off by setting its
    // fd to -1.
    while (entries[0].fd >= 0 || entries[1].fd >= 0) {
        if (::poll(entries, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (entries[2].revents)
            return;
        for (pollfd& entry : std::span(entries, 2)) {
            if (entry.fd < 0 || !entry.revents)
                continue;
            char buffer[65536];
            const ssize_t count = ::read(entry.fd, buffer, sizeof buffer);
            if (count > 0)
                deliver(QByteArray(buffer, count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                entry.fd = -1;
        }
    }
}

} // namespace

PTYManager::PTYManager(QString homeDirectory, QObject* parent)
    : QObject(parent)
    , m_currentDirectory(std::move(homeDirectory))
{
}

PTYManager::~PTYManager()
{
    stopReader();
}

void PTYManager::start(const QString& shell, const QStringList& arguments, const QMap<QString, QString>& environment,
                       const std::optional<QString>& workingDirectory)
{
    if (m_isRunning)
        return;
    // Checked before any state changes, so a missing shell leaves the manager as it was.
    if (!QFileInfo::exists(shell))
        throw PTYError(PTYError::Kind::shellNotFound, shell);
    ProcessRequest request;
    request.program = shell;
    request.arguments = arguments;
    if (workingDirectory) {
        request.workingDirectory = *workingDirectory;
        m_currentDirectory = *workingDirectory;
        Q_EMIT currentDirectoryChanged(m_currentDirectory);
    }
    for (auto entry = environment.cbegin(); entry != environment.cend(); ++entry) {
        // A caller's TERM is skipped so that the list holds just the one added below.
        if (entry.key() != QLatin1String("TERM"))
            request.environment.append({entry.key(), entry.value()});
    }
    request.environment.append({QStringLiteral("TERM"), QStringLiteral("xterm-256color")});
    // An input source keeps standard input a pipe that write() feeds.
    request.inputSource = [] { return QByteArray(); };

    // A shell that exited by itself leaves its reader thread and eventfd behind. They go before
    // m_child is replaced, and assigning to a std::thread that is still joinable would end the
    // program.
    stopReader();
    m_child = std::make_shared<SpawnedChild>(request);
    const quint64 generation = ++m_generation;
    m_stopReader = ::eventfd(0, EFD_CLOEXEC);
    m_reader = std::thread([this, output = m_child->output.get(), error = m_child->error.get(), stop = m_stopReader] {
        // Chunks are queued to this object's thread. The destructor joins the reader through
        // stopReader, so the captured this stays valid while the lambda runs.
        readStreams(output, error, stop, [this](QByteArray chunk) {
            QMetaObject::invokeMethod(this, [this, chunk = std::move(chunk)] { handleOutput(chunk); },
                                      Qt::QueuedConnection);
        });
    });
    // The child is reaped whether or not this manager still exists then.
    std::thread([child = m_child, target = QPointer<PTYManager>(this), generation] {
        const ProcessResult result = child->reap();
        // A negative exitCode selects the signal number, so a status of 15 may mean either exit
        // code 15 or signal 15.
        const qint32 status = result.exitCode >= 0 ? result.exitCode : result.terminatingSignal;
        // The application object is the target because the manager may be gone; its QPointer is
        // tested on the application's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, generation, status] {
                if (target)
                    target->onChildExited(generation, status);
            },
            Qt::QueuedConnection);
    }).detach();
    setShellPID(qint32(m_child->handle->pid()));
    setRunning(true);
}

void PTYManager::stop()
{
    if (!m_isRunning)
        return;
    stopReader();
    m_child->signalGroup(SIGTERM);
    m_child.reset();
    setShellPID(0);
    setRunning(false);
}

void PTYManager::stopReader()
{
    if (m_stopReader < 0)
        return;
    // An eventfd takes eight bytes at a time. The reader never reads the counter, so the
    // descriptor stays readable until the join.
    const uint64_t one = 1;
    (void)::write(m_stopReader, &one, sizeof one);
    if (m_reader.joinable())
        m_reader.join();
    ::close(m_stopReader);
    m_stopReader = -1;
}

void PTYManager::onChildExited(quint64 generation, qint32 status)
{
    // After stop and a new start, the exit of generation 1 meets m_generation 2 and leaves the new
    // shell's state alone; onExit is still called.
    if (generation == m_generation) {
        setRunning(false);
        setShellPID(0);
    }
    if (onExit)
        onExit(status);
}

void PTYManager::write(const QString& text)
{
    write(QByteArrayView(text.toUtf8()));
}

void PTYManager::write(QByteArrayView bytes)
{
    if (!m_isRunning || !m_child || !m_child->input.isValid())
        return;
    const int input = m_child->input.get();
    while (!bytes.isEmpty()) {
        // A write may take only part of the bytes, so the rest goes round again; a full pipe makes
        // the caller wait in poll.
        const ssize_t written = ::write(input, bytes.data(), size_t(bytes.size()));
        if (written > 0) {
            bytes = bytes.sliced(written);
        } else if (errno == EAGAIN) {
            pollfd entry{input, POLLOUT, 0};
            ::poll(&entry, 1, -1);
        } else if (errno != EINTR) {
            return;
        }
    }
}

void PTYManager::sendKey(const TerminalKey& key)
{
    write(QByteArrayView(key.escapeSequence()));
}

void PTYManager::sendInterrupt()
{
    sendKey(TerminalKey::ctrl(QStringLiteral("C")));
}

void PTYManager::sendEOF()
{
    sendKey(TerminalKey::ctrl(QStringLiteral("D")));
}

void PTYManager::sendSuspend()
{
    sendKey(TerminalKey::ctrl(QStringLiteral("Z")));
}

std::optional<QByteArray> PTYManager::cdCommand(const QString& path)
{
    if (std::any_of(path.cbegin(), path.cend(), isControlCharacter))
        return std::nullopt;
    QString quoted = path;
    // Closing the quote, adding \' and reopening it turns it's into 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return "cd '" + PathCodec::encode(quoted) + "'\n";
}

void PTYManager::changeDirectory(const QString& path)
{
    if (!m_isRunning)
        return;
    if (const std::optional<QByteArray> command = cdCommand(path))
        write(QByteArrayView(*command));
}

void PTYManager::resize(int columns, int rows)
{
    // Just records the size and signals a change: pipes have no window size to set.
    if (columns <= 0 || rows <= 0 || (columns == m_columns && rows == m_rows))
        return;
    m_columns = columns;
    m_rows = rows;
    Q_EMIT sizeChanged(columns, rows);
}

void PTYManager::handleOutput(const QByteArray& chunk)
{
    // The folder is updated first, so onOutput already sees it in currentDirectory().
    parseOSC7(chunk);
    if (onOutput)
        onOutput(chunk);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Text is delivered only when the whole chunk decodes; onOutput gets the bytes either way.
    const QString text = decoder.decode(chunk);
    if (!decoder.hasError() && onOutputString)
        onOutputString(text);
}

// ESC "]7;file://" host path, ended by BEL or ESC "\". The path runs from
// the first "/" after the host to the nearest end; its "%XX" sequences are
// bytes, read through the path codec. A chunk that is not UTF-8 holds none.
void PTYManager::parseOSC7(const QByteArray& chunk)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(chunk);
    if (decoder.hasError())
        return;
    static const QByteArray prefix = QByteArrayLiteral("\x1b]7;file://");
    for (qsizetype at = chunk.indexOf(prefix); at >= 0; at = chunk.indexOf(prefix, at + 1)) {
        // With the prefix at index 0 and the host box, the host starts at 11 and the path at 14;
        // /a%20b then becomes /a b.
        const qsizetype hostStart = at + prefix.size();
        qsizetype pathStart = hostStart;
        while (pathStart < chunk.size() && chunk[pathStart] != '/' && chunk[pathStart] != '\x07'
               && chunk[pathStart] != '\x1b')
            ++pathStart;
        const qsizetype bell = chunk.indexOf('\x07', hostStart);
        const qsizetype terminator = chunk.indexOf("\x1b\\", hostStart);
        qsizetype end = bell < 0 ? terminator : (terminator < 0 ? bell : std::min(bell, terminator));
        if (end < 0)
            return;
        if (pathStart > end)
            pathStart = end;
        const QString path = PathCodec::decode(QByteArray::fromPercentEncoding(chunk.mid(pathStart, end - pathStart)));
        if (path == m_currentDirectory)
            return;
        m_currentDirectory = path;
        Q_EMIT currentDirectoryChanged(path);
        if (onDirectoryChange)
            onDirectoryChange(path);
    }
}

void PTYManager::setRunning(bool running)
{
    if (running == m_isRunning)
        return;
    m_isRunning = running;
    Q_EMIT runningChanged(running);
}

void PTYManager::setShellPID(qint32 pid)
{
    if (pid == m_shellPID)
        return;
    m_shellPID = pid;
    Q_EMIT shellPIDChanged(pid);
}
