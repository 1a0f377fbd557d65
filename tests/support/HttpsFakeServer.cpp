/*
 * Runs one Python fake behind HTTPS and carries the control requests of the peers built on it. The
 * constructor starts the fake through a script, reads pid, CA file and ports from the KEY=value
 * lines it prints, and makes a client that trusts that CA. A failed start throws nothing: it
 * leaves the port at 0 and the script's output in failure(), so callers check isRunning() before
 * they use client() or control().
 */
#include "tests/support/HttpsFakeServer.h"

#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"

#include <QFile>
#include <QProcess>

#include <signal.h>

namespace test {

namespace {

QString fakeServerValue(const QString& lines, const QString& key)
{
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

}  // namespace

HttpsFakeServer::HttpsFakeServer(const QString& fake)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), {QStringLiteral(QM_PEERS_DIR "/https-fake.sh"), QStringLiteral("start"),
                                               m_dir.path() + QStringLiteral("/peer"), fake});
    script.waitForFinished(60000);
    const QString output = QString::fromUtf8(script.readAll());
    // Read before the early return below, so that the destructor can stop a server whose CA file
    // could not be opened.
    m_pid = fakeServerValue(output, QStringLiteral("FAKE_PID")).toLongLong();
    QFile ca(fakeServerValue(output, QStringLiteral("FAKE_CA")));
    if (!ca.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("tests/peers/") + fake + QStringLiteral(" did not start:\n") + output;
        return;
    }
    HttpClient::Configuration configuration;
    configuration.extraCaCertificates = ca.readAll();
    // Without a readable CA file this is not reached and m_client stays null.
    m_client = std::make_unique<HttpClient>(configuration);
    m_port = fakeServerValue(output, QStringLiteral("FAKE_PORT")).toInt();
    m_otherPort = fakeServerValue(output, QStringLiteral("FAKE_OTHER_PORT")).toInt();
    // A fake without a port would leave its sessions without a provider and
    // the tests dereferencing nothing: it counts as not started.
    if (m_port <= 0)
        m_failure = QStringLiteral("tests/peers/") + fake + QStringLiteral(" gave no port:\n") + output;
}

HttpsFakeServer::~HttpsFakeServer()
{
    // Runs before m_dir is destroyed, so the server gets its signal while its folder still exists;
    // nothing waits for it to end.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

QString HttpsFakeServer::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString HttpsFakeServer::encoded(const QString& value)
{
    // Reserved characters are escaped as well, "a+b&c" giving "a%2Bb%26c": QUrlQuery leaves '+' as
    // it is, and form decoding would read it as a space.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray HttpsFakeServer::control(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                    const QByteArray& body)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(origin() + path);
    request.url.setQuery(query);
    request.body = body;
    // A test's own look at the fake's state, which may hold large files.
    HttpBufferSink sink(HttpBufferSink::unlimited);
    // The outcome of the request is not passed on; the caller sees only the body.
    m_client->send(request, sink);
    return sink.take();
}

}  // namespace test
