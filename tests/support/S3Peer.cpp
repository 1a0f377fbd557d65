#include "tests/support/S3Peer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <signal.h>

namespace test {

namespace {

const QString kScript = QStringLiteral(QM_PEERS_DIR "/s3.sh");

QString valueOf(const QString& lines, const QString& key)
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
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), QStringList{kScript} + arguments);
    script.waitForFinished(180000);
    *exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    return QString::fromUtf8(script.readAll());
}

}  // namespace

S3Peer& S3Peer::shared()
{
    static S3Peer peer;
    return peer;
}

S3Peer::S3Peer()
{
    m_dir = qEnvironmentVariable("QM_S3_PEER_DIR");
    if (!m_dir.isEmpty()) {
        QFile info(m_dir + QStringLiteral("/peer.info"));
        if (!info.open(QIODevice::ReadOnly)) {
            m_failure = QStringLiteral("the s3 fixture left no peer.info in ") + m_dir;
            return;
        }
        read(QString::fromUtf8(info.readAll()));
        return;
    }
    m_ownDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qm-s3-peer-XXXXXX"));
    m_dir = m_ownDir->path() + QStringLiteral("/run");
    int exitCode = 0;
    read(runScript({QStringLiteral("start"), m_dir, modulesDir()}, &exitCode));
}

S3Peer::~S3Peer()
{
    // A plain signal: by now the application object, which QProcess wants, is gone.
    if (m_ownDir && m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

void S3Peer::read(const QString& lines)
{
    m_port = valueOf(lines, QStringLiteral("S3_PORT")).toInt();
    m_key = valueOf(lines, QStringLiteral("S3_KEY"));
    m_secret = valueOf(lines, QStringLiteral("S3_SECRET"));
    m_pid = valueOf(lines, QStringLiteral("S3_PID")).toLongLong();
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

std::optional<QString> S3Peer::askFaults(const QString& method, const QString& query)
{
    QProcess curl;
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
    return askFaults(QStringLiteral("POST"), query).has_value();
}

int S3Peer::faultsLeft(const QString& prefix)
{
    const std::optional<QString> left
        = askFaults(QStringLiteral("GET"),
                    QStringLiteral("prefix=") + QString::fromLatin1(QUrl::toPercentEncoding(prefix)));
    bool ok = false;
    const int count = left ? left->toInt(&ok) : -1;
    return ok ? count : -1;
}

QString S3Peer::uniquePrefix(const QString& name)
{
    return name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1Char('/');
}

}  // namespace test
