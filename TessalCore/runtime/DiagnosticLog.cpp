/*
 * Turns log calls into time-stamped lines and appends them to a file from one background thread.
 * log() escapes and formats on the caller's thread, then hands the bytes to Writer, whose queue
 * and counters share one mutex. The thread takes the whole queue at a time and writes it through a
 * LogFile made for that run, without holding the mutex during disk work. flush() compares the
 * count handed over with the count dealt with, so it also returns when a write has failed.
 */
#include "TessalCore/runtime/DiagnosticLog.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFileOps, "qm.fileops", QtInfoMsg)

namespace {

const QString kEnabledKey = QStringLiteral("diagnosticLoggingEnabled");
// Past this size the file is dropped whole; a file of exactly this size still grows.
constexpr qint64 kSizeLimit = 1'048'576;

// Text without control characters is returned as it came. Otherwise each one becomes visible text:
// a line feed turns into a backslash and n, and 0x1B, which has no short form, into \x1b.
QString escaped(const QString& text)
{
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (QChar c : text) {
        if (!isControl(c))
            result += c;
        else if (c == QLatin1Char('\n'))
            result += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            result += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            result += QLatin1String("\\t");
        else
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return result;
}

// write() may take only part of the bytes, so the loop goes on from done, and a call interrupted
// by a signal is repeated. On false, the first part of the bytes may already be in the file.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The log file while the writer appends one run of lines to it. It is opened
// afresh for every run, so a file deleted in between is simply made again.
class LogFile
{
public:
    explicit LogFile(const QString& path)
        : m_path(path)
        , m_native(PathCodec::encode(path))
    {
    }
    ~LogFile() { close(); }

    void append(const QByteArray& line)
    {
        if (m_fd < 0)
            open();
        // The size is tested before the line is added, so one line may cross the limit: at
        // 1,048,576 bytes a 100-byte line still goes in, and the next one finds 1,048,676 and
        // starts a new file.
        if (m_fd >= 0 && m_size > kSizeLimit) {
            close();
            ::unlink(m_native.constData());
            open();
        }
        if (m_fd < 0) {
            // m_fd stays negative here, so the next line of the run tries open() again and can
            // append to the replacement.
            replaceWith(line);
            return;
        }
        if (writeAll(m_fd, line))
            m_size += line.size();
    }

private:
    void open()
    {
        m_fd = openForAppend();
        // With O_CREAT, ENOENT points to a missing folder, so the folder is made and the open
        // tried once more. Other errors are left for append() to handle.
        if (m_fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(m_path).path()))
            m_fd = openForAppend();
        struct stat info;
        m_size = m_fd >= 0 && ::fstat(m_fd, &info) == 0 ? info.st_size : 0;
    }

    int openForAppend() const
    {
        // O_APPEND puts each write at the current end of the file, and mode 0600 lets only the
        // owner read a newly made log.
        return ::open(m_native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // A file that exists but cannot be opened for appending is replaced by
    // one holding only this line, when its folder allows it.
    void replaceWith(const QByteArray& line) const
    {
        // The temporary file lies in the log's own folder because rename() cannot cross file
        // systems. It is removed automatically unless the rename succeeds.
        QTemporaryFile file(QFileInfo(m_path).path() + QStringLiteral("/.diagnostic-XXXXXX"));
        if (!file.open() || !writeAll(file.handle(), line))
            return;
        if (::rename(PathCodec::encode(file.fileName()).constData(), m_native.constData()) == 0)
            file.setAutoRemove(false);
    }

    const QString m_path;
    const QByteArray m_native;
    int m_fd = -1;
    qint64 m_size = 0;
};

}  // namespace

// One thread that writes lines in the order they were handed over, so lines
// never interleave and callers never wait for the disk.
class DiagnosticLog::Writer
{
public:
    explicit Writer(QString path)
        : m_path(std::move(path))
        , m_thread([this] { run(); })
    {
    }

    // Lines still queued are written before join() returns, since run() leaves only once the queue
    // is empty. The flag is set under the mutex so that the thread cannot miss it between its test
    // and its wait.
    ~Writer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void append(QByteArray line)
    {
        {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(std::move(line));
            ++m_handedOver;
        }
        m_wake.notify_one();
    }

    void flush()
    {
        std::unique_lock lock(m_mutex);
        // The target is fixed on entry, so lines from other threads cannot prolong the wait
        // without end: with 5 handed over and 3 written, it waits for 5 even if a sixth arrives.
        const quint64 target = m_handedOver;
        m_written.wait(lock, [&] { return m_writtenCount >= target; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_lines.empty() || m_stopping; });
            // Waking with an empty queue means stopping; with lines left, they are written first,
            // even when stopping.
            if (m_lines.empty())
                return;
            std::deque<QByteArray> lines;
            // Swapping the queue out keeps the locked part short, so append() does not wait for
            // the disk.
            lines.swap(m_lines);
            lock.unlock();
            LogFile file(m_path);
            for (const QByteArray& line : lines)
                file.append(line);
            lock.lock();
            // Lines that could not be written count too; otherwise flush() would wait forever on
            // an unwritable file.
            m_writtenCount += lines.size();
            m_written.notify_all();
        }
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<QByteArray> m_lines;
    quint64 m_handedOver = 0;
    quint64 m_writtenCount = 0;
    bool m_stopping = false;
    // Declared last so that the mutex, the conditions, the queue and the counters exist before
    // run() starts using them.
    std::thread m_thread;
};

DiagnosticLog& DiagnosticLog::shared()
{
    // Never destroyed: threads may still log while the process exits; the
    // application flushes it when it quits.
    static auto* log = new DiagnosticLog(logPath(), &UserDefaults::standard());
    return *log;
}

DiagnosticLog::DiagnosticLog(QString logPath, UserDefaults* defaults, const Clock& clock)
    : m_writer(std::make_unique<Writer>(std::move(logPath)))
    , m_defaults(defaults)
    , m_clock(clock)
{
}

// Defined here because unique_ptr needs the complete Writer type to delete it.
DiagnosticLog::~DiagnosticLog() = default;

bool DiagnosticLog::isEnabled() const
{
    return m_defaults->boolValue(kEnabledKey).value_or(true);
}

QString DiagnosticLog::logPath()
{
    return AppPaths::logsDir() + QStringLiteral("/diagnostic.log");
}

void DiagnosticLog::log(const QString& category, const QString& message)
{
    if (!isEnabled())
        return;
    const QString safeCategory = escaped(category);
    const QString safeMessage = escaped(message);
    qCInfo(lcFileOps, "[%s] %s", qUtf8Printable(safeCategory), qUtf8Printable(safeMessage));
    const QString stamp = m_clock.wallNow().toUTC().toString(Qt::ISODateWithMs);
    // arg() with three strings fills all places in one pass, so a %1 inside a message stays as
    // text, which chained calls would replace.
    m_writer->append(QStringLiteral("%1 [%2] %3\n").arg(stamp, safeCategory, safeMessage).toUtf8());
}

void DiagnosticLog::flush()
{
    m_writer->flush();
}
