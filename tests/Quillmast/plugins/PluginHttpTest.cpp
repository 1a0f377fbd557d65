#include "Quillmast/model/plugins/PluginHttpBridge.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PeerRequired.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;

// Each case settles into results[name]: the answer's fields, or the rejection.
const char* const kScript = R"(
const ECHO = "%1", AWAY = "%2";
const results = {};
async function run(name, make) {
    try {
        const r = await make();
        results[name] = { ok: r.ok, status: r.status, text: r.text, data: r.data };
    } catch (e) {
        results[name] = { rejected: String(e), isText: typeof e === "string" };
    }
}
(async () => {
    await run("get", () => quill.http.get(ECHO));
    await run("lowerMethod", () => quill.http.fetch(ECHO, { method: "put" }));
    await run("headersOnly", () => quill.http.fetch(ECHO, { headers: { "X-One": "1" } }));
    await run("mixedHeaders", () => quill.http.fetch(ECHO, { headers: { "X-One": "1", "X-Two": 2 } }));
    await run("objectBody", () => quill.http.fetch(ECHO, { method: "POST", body: { a: 1 } }));
    await run("post", () => quill.http.post(ECHO, "hello"));
    await run("postEmpty", () => quill.http.post(ECHO));
    await run("fileUrl", () => quill.http.get("file:///etc/passwd"));
    await run("ftpUrl", () => quill.http.get("ftp://127.0.0.1/x"));
    await run("nonsense", () => quill.http.get("not a url"));
    await run("crlfHeader", () => quill.http.fetch(ECHO, { headers: { "X-Bad": "a\r\nInjected: yes" } }));
    await run("badMethod", () => quill.http.fetch(ECHO, { method: "GET / HTTP/1.1\r\nX:" }));
    await run("away", () => quill.http.fetch(AWAY, { headers: {
        "Authorization": "Basic dHVzZXI6UzNjcmV0IHBhc3M=", "Cookie": "session=secret", "X-Api-Key": "key-123" } }));
    await run("notFound", () => quill.http.get(ECHO.replace("/echo", "/nowhere")));
    Promise.reject("RESULT " + JSON.stringify(results));
})();
)";

class HttpPeerPluginHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_peer.isRunning())
            QM_PEER_DID_NOT_START(m_peer.failure());
    }

    test::HttpPeer& m_peer = test::HttpPeer::shared();
};

TEST_F(HttpPeerPluginHttpTest, RequestsGoOutAsTheScriptAsksAndUnsafeOnesAreRefusedBeforeSending)
{
    PluginTestBed bed;
    const QString script
        = QString::fromUtf8(kScript).arg(m_peer.echo(QStringLiteral("/echo")).toString(),
                                         m_peer.http(QStringLiteral("/basic/away")).toString());
    bed.install(QStringLiteral("net"), PluginTestBed::manifest(QStringLiteral("test.net"), {"network"}),
                script);
    bed.discover();
    bed.approve(QStringLiteral("test.net"), {"network"});
    bed.activate(QStringLiteral("test.net"));
    const QJsonObject r = bed.waitForResult(QStringLiteral("test.net"));
    const auto text = [&r](const char* name) { return r.value(name).toObject().value("text").toString(); };
    const auto rejection
        = [&r](const char* name) { return r.value(name).toObject().value("rejected").toString(); };

    EXPECT_TRUE(r.value("get").toObject().value("ok").toBool());
    EXPECT_EQ(r.value("get").toObject().value("status").toInt(), 200);
    EXPECT_TRUE(text("get").startsWith("method GET\n")) << text("get").toStdString();
    EXPECT_EQ(QByteArray::fromBase64(r.value("get").toObject().value("data").toString().toLatin1()),
              text("get").toUtf8());
    EXPECT_TRUE(text("lowerMethod").startsWith("method PUT\n"));
    EXPECT_TRUE(text("headersOnly").startsWith("method GET\n"));
    EXPECT_TRUE(text("headersOnly").contains("header x-one: 1"));
    EXPECT_FALSE(text("mixedHeaders").contains("x-one")) << "a header that is not text keeps them all back";
    EXPECT_FALSE(text("mixedHeaders").contains("x-two"));
    EXPECT_FALSE(text("objectBody").contains("header content-length: 1"));
    EXPECT_TRUE(text("post").startsWith("method POST\n"));
    EXPECT_TRUE(text("post").contains("header content-type: application/json"));
    EXPECT_FALSE(text("postEmpty").contains("content-type"));
    for (const char* name : {"fileUrl", "ftpUrl", "nonsense"}) {
        EXPECT_EQ(rejection(name), "Invalid URL") << name;
        EXPECT_TRUE(r.value(name).toObject().value("isText").toBool()) << name;
    }
    EXPECT_EQ(rejection("crlfHeader"), "Invalid header: X-Bad");
    EXPECT_EQ(rejection("badMethod"), "Invalid method");
    // Apache answers with a redirect to the echo server's port: the key headers stay behind.
    EXPECT_TRUE(text("away").startsWith("method GET\n"))
        << r.value("away").toObject().value("rejected").toString().toStdString();
    for (const char* header : {"authorization", "cookie", "x-api-key"})
        EXPECT_FALSE(text("away").contains(QLatin1String("header ") + QLatin1String(header))) << header;
    EXPECT_FALSE(r.value("notFound").toObject().value("ok").toBool(true));
    EXPECT_EQ(r.value("notFound").toObject().value("status").toInt(), 404);
}

TEST_F(HttpPeerPluginHttpTest, ABodyAbove32MiBIsRefusedWithoutBeingReadWhole)
{
    const QString name = QStringLiteral("/plugin-body-%1.bin").arg(QCoreApplication::applicationPid());
    QFile huge(m_peer.documentRoot() + name);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(33 * 1024 * 1024));
    huge.close();
    PluginTestBed bed;
    const QString script = QStringLiteral(R"(
        quill.http.get("%1").then(r => Promise.reject("RESULT " + JSON.stringify({ status: r.status })),
                                  e => Promise.reject("RESULT " + JSON.stringify({ rejected: e })));
    )")
                               .arg(m_peer.http(name).toString());
    bed.install(QStringLiteral("big"), PluginTestBed::manifest(QStringLiteral("test.big"), {"network"}),
                script);
    bed.discover();
    bed.approve(QStringLiteral("test.big"), {"network"});
    bed.activate(QStringLiteral("test.big"));
    EXPECT_EQ(bed.waitForResult(QStringLiteral("test.big")).value("rejected").toString(),
              "Response too large");
    QFile::remove(huge.fileName());
}

TEST_F(HttpPeerPluginHttpTest, APluginDeactivatedDuringARequestDropsItsAnswer)
{
    PluginTestBed bed;
    const QString script = QStringLiteral(R"(
        quill.http.get("%1").then(r => quill.storage.set("answered", r.status));
        quill.storage.set("asked", true);
    )")
                               .arg(m_peer.echo(QStringLiteral("/echo")).toString());
    bed.install(QStringLiteral("gone"), PluginTestBed::manifest(QStringLiteral("test.gone"), {"network"}),
                script);
    bed.discover();
    bed.approve(QStringLiteral("test.gone"), {"network"});
    bed.activate(QStringLiteral("test.gone"));
    ASSERT_TRUE(bed.defaults->contains(QStringLiteral("plugin.test.gone.asked")));
    // Nothing runs the event loop between the request and the deactivation.
    bed.deactivate(QStringLiteral("test.gone"));
    ASSERT_TRUE(PluginHttpBridge::waitForRequests(30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bed.defaults->contains(QStringLiteral("plugin.test.gone.answered")));
    EXPECT_EQ(bed.state(QStringLiteral("test.gone")), PluginState::inactive);
}

TEST_F(HttpPeerPluginHttpTest, APluginWithoutNetworkHasNoHttpFunctions)
{
    PluginTestBed bed;
    bed.install(
        QStringLiteral("n"), PluginTestBed::manifest(QStringLiteral("test.nonet")),
        QStringLiteral(
            R"(Promise.reject("RESULT " + JSON.stringify({ keys: Object.keys(quill.http).length }));)"));
    bed.discover();
    bed.activate(QStringLiteral("test.nonet"));
    EXPECT_EQ(bed.waitForResult(QStringLiteral("test.nonet")).value("keys").toInt(-1), 0);
}

}  // namespace
