#include "Quillmast/model/plugins/PluginHttpBridge.h"
#include "TessalCore/http/HttpClient.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"
#include "tests/support/HttpsFakeServer.h"
#include "tests/support/PeerRequired.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using test::PluginTestBed;

// Each case settles into results[name]: the answer's fields, or the rejection.
const char* const kRunner = R"(
// A run of its own each time, so a second activation's results never equal the first's.
const results = { run: Math.random() };
async function run(name, make) {
    try {
        const r = await make();
        results[name] = { ok: r.ok, status: r.status, text: r.text, data: r.data };
    } catch (e) {
        results[name] = { rejected: String(e), isText: typeof e === "string" };
    }
}
exports.activate = async () => {
    for (const [name, make] of Object.entries(cases))
        await run(name, make);
    Promise.reject("RESULT " + JSON.stringify(results));
};
)";

// The echo server of tests/peers over TLS on two origins (two ports), with
// its own test CA, which only the client handed to the plug-ins trusts.
class PluginHttpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.isRunning())
            QM_PEER_DID_NOT_START(m_server.failure());
    }

    QString origin() const { return m_server.origin(); }
    QString other() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.otherPort()); }

    // Runs the plug-in id whose script defines "cases", and gives its results.
    QJsonObject run(PluginTestBed& bed, const QString& id, const QString& cases)
    {
        const QString script
            = QStringLiteral("const ORIGIN = \"%1\", OTHER = \"%2\";\n").arg(origin(), other()) + cases
            + QString::fromUtf8(kRunner);
        bed.install(id, PluginTestBed::manifest(id, {"network"}), script);
        bed.discover();
        bed.approve(id, {"network"});
        bed.activate(id);
        return bed.waitForResult(id);
    }

    test::HttpsFakeServer m_server{QStringLiteral("http-echo.py")};
};

QString textOf(const QJsonObject& results, const char* name)
{
    const QJsonObject result = results.value(name).toObject();
    return result.contains("rejected") ? "rejected: " + result.value("rejected").toString()
                                       : result.value("text").toString();
}

TEST_F(PluginHttpsTest, RequestsReachTheServerOverTlsAndRedirectsNeverCarryKeysAway)
{
    PluginTestBed bed(ScriptLimits(), &m_server.client());
    const QJsonObject r = run(bed, "test.tls", R"(
        const keys = { "Authorization": "Bearer secret-token", "Cookie": "session=secret",
                       "X-Api-Key": "key-123", "Accept": "text/plain" };
        const cases = {
            get: () => quill.http.get(ORIGIN + "/echo"),
            notFound: () => quill.http.get(ORIGIN + "/nowhere"),
            away: () => quill.http.fetch(ORIGIN + "/redirect?to=" + encodeURIComponent(OTHER + "/echo"),
                                         { headers: keys }),
            awayByPost: () => quill.http.fetch(ORIGIN + "/redirect?code=307&to="
                                               + encodeURIComponent(OTHER + "/echo"),
                                               { method: "POST", headers: keys, body: "payload" }),
            home: () => quill.http.fetch(ORIGIN + "/redirect?to=/echo", { headers: keys }),
            toFile: () => quill.http.get(ORIGIN + "/redirect?to=" + encodeURIComponent("file:///etc/passwd")),
            toPlain: () => quill.http.get(ORIGIN + "/redirect?to="
                                          + encodeURIComponent(ORIGIN.replace("https:", "http:") + "/echo")),
            binary: () => quill.http.get(ORIGIN + "/bytes?count=300"),
            replaced: () => {
                const original = quill.http.fetch;
                quill.http.fetch = (url, options) => original(url + "?via=replacement", options);
                try { return quill.http.post(ORIGIN + "/echo", "hello"); } finally { quill.http.fetch = original; }
            },
        };
    )");
    EXPECT_TRUE(textOf(r, "get").startsWith("method GET\ntarget /echo\n")) << textOf(r, "get").toStdString();
    EXPECT_EQ(r.value("notFound").toObject().value("status").toInt(), 404);
    EXPECT_FALSE(r.value("notFound").toObject().value("ok").toBool(true));
    EXPECT_EQ(textOf(r, "notFound"), "not here\n");

    // Another port is another origin: only the fields that describe the request follow.
    for (const char* name : {"away", "awayByPost"}) {
        const QString text = textOf(r, name);
        EXPECT_TRUE(text.contains(QStringLiteral("header host: 127.0.0.1:%1").arg(m_server.otherPort())))
            << name << ": " << text.toStdString();
        for (const char* header : {"authorization", "cookie", "x-api-key"})
            EXPECT_FALSE(text.contains(QLatin1String("header ") + QLatin1String(header)))
                << name << " " << header;
        EXPECT_TRUE(text.contains("header accept: text/plain")) << name;
    }
    EXPECT_TRUE(textOf(r, "awayByPost").startsWith("method POST\n"));
    // Within the origin the plug-in's own headers go on.
    EXPECT_TRUE(textOf(r, "home").contains("header x-api-key: key-123")) << textOf(r, "home").toStdString();
    EXPECT_TRUE(textOf(r, "home").contains("header authorization: Bearer secret-token"));

    // A redirect out of http and https is handed to the plug-in as it is, not followed.
    EXPECT_EQ(r.value("toFile").toObject().value("status").toInt(), 302);
    EXPECT_FALSE(r.value("toFile").toObject().value("ok").toBool(true));
    // A body that is not UTF-8 comes as bytes only.
    QByteArray expected;
    for (int i = 0; i < 300; ++i)
        expected.append(char(i % 251));
    EXPECT_EQ(r.value("binary").toObject().value("text").toString(), "");
    EXPECT_EQ(QByteArray::fromBase64(r.value("binary").toObject().value("data").toString().toLatin1()), expected);
    // get and post call whatever fetch the script put in place.
    EXPECT_TRUE(textOf(r, "replaced").startsWith("method POST\ntarget /echo?via=replacement\n"))
        << textOf(r, "replaced").toStdString();
    EXPECT_TRUE(textOf(r, "replaced").contains("header content-type: application/json"));
    // A TLS server gives no answer over plain HTTP: the request fails.
    EXPECT_TRUE(r.value("toPlain").toObject().value("isText").toBool()) << textOf(r, "toPlain").toStdString();
}

TEST_F(PluginHttpsTest, RequestsTheScriptMakesUnsafeAreRefusedWithoutAConnection)
{
    PluginTestBed bed(ScriptLimits(), &m_server.client());
    const QJsonObject r = run(bed, "test.unsafe", R"(
        const cases = {
            crlfHeader: () => quill.http.fetch(ORIGIN + "/echo", { headers: { "X-Bad": "a\r\nInjected: yes" } }),
            badMethod: () => quill.http.fetch(ORIGIN + "/echo", { method: "GET / HTTP/1.1\r\nX:" }),
            fileUrl: () => quill.http.get("file:///etc/passwd"),
        };
    )");
    EXPECT_EQ(textOf(r, "crlfHeader"), "rejected: Invalid header: X-Bad");
    EXPECT_EQ(textOf(r, "badMethod"), "rejected: Invalid method");
    EXPECT_EQ(textOf(r, "fileUrl"), "rejected: Invalid URL");
    EXPECT_EQ(m_server.client().connectionsOpened(), 0);
}

TEST_F(PluginHttpsTest, AServerWhoseCertificateIsNotTrustedIsRefused)
{
    // The plug-ins' own client trusts the system's CAs only.
    PluginTestBed bed;
    const QJsonObject r = run(bed, "test.untrusted", R"(
        const cases = { get: () => quill.http.get(ORIGIN + "/echo") };
    )");
    EXPECT_TRUE(r.value("get").toObject().value("isText").toBool());
    EXPECT_FALSE(r.value("get").toObject().value("rejected").toString().isEmpty());
    EXPECT_FALSE(r.value("get").toObject().contains("status"));
}

TEST_F(PluginHttpsTest, EachPluginKeepsItsOwnCookies)
{
    PluginTestBed bed(ScriptLimits(), &m_server.client());
    const QJsonObject a = run(bed, "test.cookie.a", R"(
        const cases = {
            before: () => quill.http.get(ORIGIN + "/echo"),
            set: () => quill.http.get(ORIGIN + "/set-cookie?cookie=" + encodeURIComponent("a=1; Path=/")),
            sent: () => quill.http.get(ORIGIN + "/echo"),
            onRedirect: () => quill.http.get(ORIGIN + "/set-cookie?cookie=" + encodeURIComponent("r=2; Path=/")
                                             + "&to=/echo"),
            removed: () => quill.http.get(ORIGIN + "/set-cookie?cookie=" + encodeURIComponent("r=; Max-Age=0")
                                          + "&to=/echo"),
            own: () => quill.http.fetch(ORIGIN + "/echo", { headers: { "Cookie": "mine=0" } }),
        };
    )");
    EXPECT_FALSE(textOf(a, "before").contains("header cookie")) << textOf(a, "before").toStdString();
    EXPECT_TRUE(textOf(a, "sent").contains("header cookie: a=1\n")) << textOf(a, "sent").toStdString();
    // A cookie set by a redirect goes with the request it leads to.
    EXPECT_TRUE(textOf(a, "onRedirect").contains("header cookie: a=1; r=2\n"))
        << textOf(a, "onRedirect").toStdString();
    EXPECT_TRUE(textOf(a, "removed").contains("header cookie: a=1\n")) << textOf(a, "removed").toStdString();
    EXPECT_TRUE(textOf(a, "own").contains("header cookie: mine=0; a=1\n")) << textOf(a, "own").toStdString();

    const QJsonObject b = run(bed, "test.cookie.b", R"(
        const cases = { sent: () => quill.http.get(ORIGIN + "/echo") };
    )");
    EXPECT_TRUE(textOf(b, "sent").startsWith("method GET\n")) << textOf(b, "sent").toStdString();
    EXPECT_FALSE(textOf(b, "sent").contains("cookie")) << "plug-in A's cookie reached plug-in B's request";

    // A plug-in's cookies last while it is active.
    bed.deactivate("test.cookie.a");
    bed.activate("test.cookie.a");
    const QStringList& seen = bed.errors["test.cookie.a"];
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2 && seen.last().startsWith("RESULT "); }, 15000))
        << seen.join(" | ").toStdString();
    const QJsonObject again = QJsonDocument::fromJson(seen.last().mid(7).toUtf8()).object();
    EXPECT_TRUE(textOf(again, "before").startsWith("method GET\n"));
    EXPECT_FALSE(textOf(again, "before").contains("header cookie")) << textOf(again, "before").toStdString();
    ASSERT_TRUE(PluginHttpBridge::waitForRequests(30000));
}

}  // namespace
