/*
 * Runs the fake S3 script as a child process and talks to it over two channels. HTTP requests set
 * faults and fetch counters, while the child's standard output brings the port at the start and
 * stall notices later. The constructor reads that output up to the port line, and waitForStall()
 * goes on from there.
 */
#include "tests/support/S3FakePeer.h"

#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"

#include <QJsonDocument>
#include <QUrl>

namespace test {

S3FakePeer& S3FakePeer::shared()
{
    static S3FakePeer peer;
    return peer;
}

S3FakePeer::S3FakePeer()
{
    // Passes the script's errors on to the test's own error stream and leaves standard output to
    // the lines parsed here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QM_PEERS_DIR "/s3-fake.py")});
    // The ten seconds apply to each wait for output, not to the whole start. The loop also ends
    // when the script exits, and both cases lead to m_failure.
    while (m_process.waitForReadyRead(10000)) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT=")) {
                m_port = line.mid(5).toInt();
                return;
            }
        }
    }
    m_failure = QStringLiteral("tests/peers/s3-fake.py did not start");
}

S3FakePeer::~S3FakePeer()
{
    // Waiting after the kill lets QProcess collect the ended child before it is destroyed itself.
    m_process.kill();
    m_process.waitForFinished(5000);
}

void S3FakePeer::post(const QString& path)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(endpoint() + path);
    HttpBufferSink sink;
    HttpClient::shared().send(request, sink);
}

void S3FakePeer::reset(const QUrlQuery& faults)
{
    post(QStringLiteral("/__reset?") + faults.toString(QUrl::FullyEncoded));
}

void S3FakePeer::setFaults(const QUrlQuery& faults)
{
    post(QStringLiteral("/__faults?") + faults.toString(QUrl::FullyEncoded));
}

QJsonObject S3FakePeer::stats()
{
    HttpRequest request;
    request.url = QUrl(endpoint() + QStringLiteral("/__stats"));
    HttpBufferSink sink;
    HttpClient::shared().send(request, sink);
    return QJsonDocument::fromJson(sink.bytes()).object();
}

bool S3FakePeer::waitForStall()
{
    // Lines already buffered are looked at before waiting, since waitForReadyRead() reports new
    // data alone and would miss a notice that has arrived. Each notice is consumed, so one stall
    // answers one call. The time limit starts anew with each piece of output.
    for (;;) {
        while (m_process.canReadLine()) {
            if (m_process.readLine().trimmed() == "stalled")
                return true;
        }
        if (!m_process.waitForReadyRead(30000))
            return false;
    }
}

}  // namespace test
