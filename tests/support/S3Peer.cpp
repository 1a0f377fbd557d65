/*
 * Starts a private S3 server through a shell script and keeps the address, keys and process id it
 * prints. Seeding runs the same script again on the same folder, while faults are set and counted
 * over HTTP with curl. A failed start, seeding or fault request leaves its text in m_failure,
 * where a later failure replaces it. A test listener adds the server's log to failures that
 * mention a 5xx answer.
 */
#include "tests/support/S3Peer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <signal.h>
#include <unistd.h>

namespace test {

namespace {

const QString kS3Script = QStringLiteral(QM_PEERS_DIR "/s3.sh");

// Finds the first line that starts with the key and "=", so other script output in between does no
// harm. For "S3_PORT" the line "S3_PORT=4568" gives mid(8), "4568". A missing key gives an empty
// string, which the callers' number conversions turn into 0.
QString s3Value(const QString& lines, const QString& key)
{
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

QString modulesDir()
{
    return QStringLiteral(QM_S3_NODE_MODULES);
}

QString runScript(const QStringList& arguments, int* exitCode)
{
    QProcess script;
    // Merged so that the returned text holds the script's complaints as well, which callers put
    // into m_failure.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), QStringList{kS3Script} + arguments);
    script.waitForFinished(180000);
    *exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    return QString::fromUtf8(script.readAll());
}

// Prints the server log's tail once per test that fails on a 5xx answer.
class ServerErrorLog : public ::testing::EmptyTestEventListener
{
public:
    // Keeps a reference, so the peer must live for as long as tests report results.
    explicit ServerErrorLog(const S3Peer& peer)
        : m_peer(peer)
    {
    }

    void OnTestStart(const ::testing::TestInfo&) override { m_printed = false; }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        // Matches "HTTP 503" and "HTTP500" but not "HTTP 404".
        static const QRegularExpression serverError(QStringLiteral("HTTP ?5[0-9][0-9]"));
        if (m_printed || !result.failed() || !QString::fromUtf8(result.message()).contains(serverError))
            return;
        m_printed = true;
        std::fprintf(stderr, "The S3 server answered 5xx; the end of its log:\n%s\n",
                     qPrintable(m_peer.logTail()));
    }

private:
    const S3Peer& m_peer;
    bool m_printed = false;
};

}  // namespace

S3Peer& S3Peer::shared()
{
    static S3Peer peer;
    return peer;
}

// m_dir is built from m_ownDir, which must therefore stay declared before it. Googletest takes
// ownership of the appended listener.
S3Peer::S3Peer()
    : m_ownDir(QDir::tempPath() + QStringLiteral("/qm-s3-peer-XXXXXX"))
    , m_dir(m_ownDir.path() + QStringLiteral("/run"))
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new ServerErrorLog(*this));
    // The exit code is not looked at here: read() judges the start by the port and key in the
    // output.
    int exitCode = 0;
    read(runScript({QStringLiteral("start"), m_dir, modulesDir()}, &exitCode));
}

S3Peer::~S3Peer()
{
    // A plain signal: by now the application object, which QProcess wants, is gone.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
    // Under CTest the log outlives the server, in the build folder.
    const QString kept = qEnvironmentVariable("QM_S3_LOG_DIR");
    // The copy has to happen in the destructor's body, because m_ownDir deletes the folder with
    // the log right after it. The process id and port in the name keep the logs of programs
    // running side by side apart.
    if (!kept.isEmpty() && QDir().mkpath(kept))
        QFile::copy(m_dir + QStringLiteral("/server.log"),
                    QStringLiteral("%1/%2-%3.log").arg(kept).arg(::getpid()).arg(m_port));
}

void S3Peer::read(const QString& lines)
{
    m_port = s3Value(lines, QStringLiteral("S3_PORT")).toInt();
    m_key = s3Value(lines, QStringLiteral("S3_KEY"));
    m_secret = s3Value(lines, QStringLiteral("S3_SECRET"));
    m_pid = s3Value(lines, QStringLiteral("S3_PID")).toLongLong();
    // A port without a key counts as a failed start too, and zeroing it makes isRunning() false.
    // m_pid is kept, so the destructor still ends a server that got as far as printing it.
    if (m_port <= 0 || m_key.isEmpty()) {
        m_port = 0;
        m_failure = QStringLiteral("the private S3 server did not start:\n") + lines;
    }
}

bool S3Peer::seed(const QString& bucket, const QString& prefix, int count)
{
    int exitCode = 0;
    const QString output = runScript(
        {QStringLiteral("seed"), m_dir, modulesDir(), bucket, prefix, QString::number(count)}, &exitCode);
    if (exitCode != 0)
        m_failure = output;
    return exitCode == 0;
}

QString S3Peer::logTail(int lines) const
{
    QFile log(m_dir + QStringLiteral("/server.log"));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log at %1: %2)").arg(log.fileName(), log.errorString());
    // A log that ends in a newline splits into one more, empty, element, hence the extra 1. With
    // 100 lines there are 101 elements, and for 40 lines mid(60) returns the last 40 and the empty
    // one. The lower bound of 0 returns a short log whole.
    const QList<QByteArray> all = log.readAll().split('\n');
    return QString::fromUtf8(all.mid(std::max<qsizetype>(0, all.size() - lines - 1)).join('\n'));
}

std::optional<QString> S3Peer::askFaults(const QString& method, const QString& query)
{
    QProcess curl;
    // With -f curl exits with an error on an HTTP status of 400 or above, so an error page is not
    // taken for an answer.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sf"), QStringLiteral("-X"), method,
                endpoint() + QStringLiteral("/__faults?") + query});
    if (!curl.waitForFinished(30000) || curl.exitCode() != 0) {
        m_failure = QStringLiteral("The fault switch did not answer: ")
            + QString::fromUtf8(curl.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromUtf8(curl.readAllStandardOutput());
}

bool S3Peer::fault(const QString& prefix, int status, int count)
{
    // Concatenated: the prefix's escapes such as "%2F" would read as arg() places.
    const QString query = QStringLiteral("prefix=") + QString::fromLatin1(QUrl::toPercentEncoding(prefix))
        + QStringLiteral("&status=") + QString::number(status) + QStringLiteral("&count=")
        + QString::number(count);
    // An empty answer is a success too; what counts is that the request went through.
    return askFaults(QStringLiteral("POST"), query).has_value();
}

int S3Peer::faultsLeft(const QString& prefix)
{
    const std::optional<QString> left
        = askFaults(QStringLiteral("GET"),
                    QStringLiteral("prefix=") + QString::fromLatin1(QUrl::toPercentEncoding(prefix)));
    // Stays false when there was no answer or it is not a number, and both cases give -1. That
    // keeps "unknown" apart from 0, when all the faults are used up.
    bool ok = false;
    const int count = left ? left->toInt(&ok) : -1;
    return ok ? count : -1;
}

QString S3Peer::uniquePrefix(const QString& name)
{
    // Id128 writes the UUID as 32 hex digits without braces or dashes, and the first eight are
    // kept: "copy" becomes something like "copy-3f2a9c1e/".
    return name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1Char('/');
}

}  // namespace test
