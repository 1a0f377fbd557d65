/*
 * Checks how a diagnostic log becomes an upload and how the server's reply becomes a text for the
 * user. The first tests call the static steps on their own: cutting, reading with redaction, and
 * building the JSON body. A table then maps status codes and reply bodies to outcomes without a
 * network. The two fixtures run the whole upload over a private log and settings file, first where
 * it ends before any request and then against a local HTTPS server. In both, the endpoint is
 * written to the settings before upload() is called.
 */
#include "Quillmast/model/diagnostics/DiagnosticUploader.h"

#include "TessalCore/http/HttpClient.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <qcoro/qcorotask.h>

namespace {

QString repeated(char c, qsizetype count)
{
    return QString(count, QLatin1Char(c));
}

// The banner does not count toward the limit: a cut text is this banner plus maximumLogBytes
// characters.
const QString kBanner = QStringLiteral("[TRUNCATED \u2014 showing the latest ~1MB]\n\n");

TEST(DiagnosticUploadPreparation, ATextPastTheLimitKeepsItsNewestCharactersBehindABanner)
{
    // One character over the limit. The X stands at the front, where the oldest text is, so it is
    // the one that must go.
    const QString over = QStringLiteral("X") + repeated('a', DiagnosticUploader::maximumLogBytes);
    EXPECT_EQ(DiagnosticUploader::truncated(over),
              kBanner + repeated('a', DiagnosticUploader::maximumLogBytes));
    // A text of exactly the limit comes back unchanged and without a banner.
    const QString exact = repeated('b', DiagnosticUploader::maximumLogBytes);
    EXPECT_EQ(DiagnosticUploader::truncated(exact), exact);
}

TEST(DiagnosticUploadPreparation, TheCutCountsCharactersAsPeopleDo)
{
    // "é" as e and a combining accent: three bytes, one character.
    const QString text = QStringLiteral("e\u0301") + repeated('x', DiagnosticUploader::maximumLogBytes - 1);
    // With N for maximumLogBytes, this text has N + 2 bytes and N + 1 UTF-16 units but only N
    // characters. It gets the banner, so the limit is not tested in characters; yet keeping the
    // newest N characters drops nothing, so the accent stays with its letter.
    EXPECT_EQ(DiagnosticUploader::truncated(text), kBanner + text);
}

// The account name is cut in both modes. The last argument only decides whether other names stay:
// with true, report.pdf survives; with false, it becomes a token between ‹ and ›, while Documents
// and the extension remain. The token's content varies, so the second half checks only the text
// around it.
TEST(DiagnosticUploadPreparation, ReadsTheLogAnonymizedAndRedactedUnlessNamesMayGo)
{
    test::TempDir folder;
    const QString log = folder.file(QStringLiteral("diagnostic.log"),
                                    "2026-12-17 [move] moved /Users/alice/Documents/report.pdf\n");
    EXPECT_EQ(DiagnosticUploader::prepareLog(log, QStringLiteral("/Users/alice"), true),
              QStringLiteral("2026-12-17 [move] moved /Users/[REDACTED]/Documents/report.pdf\n"));
    const std::optional<QString> redacted
        = DiagnosticUploader::prepareLog(log, QStringLiteral("/Users/alice"), false);
    ASSERT_TRUE(redacted);
    EXPECT_TRUE(
        redacted->startsWith(QStringLiteral("2026-12-17 [move] moved /Users/[REDACTED]/Documents/\u2039")));
    EXPECT_TRUE(redacted->endsWith(QStringLiteral("\u203A.pdf\n"))) << redacted->toStdString();
}

// Each of the three gives nullopt and not an empty text, so a caller has one case to handle.
TEST(DiagnosticUploadPreparation, AMissingEmptyOrNonUtf8LogIsNoLog)
{
    test::TempDir folder;
    EXPECT_EQ(
        DiagnosticUploader::prepareLog(folder(QStringLiteral("none.log")), QStringLiteral("/home/a"), true),
        std::nullopt);
    EXPECT_EQ(DiagnosticUploader::prepareLog(folder.file(QStringLiteral("empty.log")),
                                             QStringLiteral("/home/a"), true),
              std::nullopt);
    // In UTF-8 the byte 0xE9 opens a three-byte sequence, but a newline follows it, so the file
    // does not decode.
    EXPECT_EQ(DiagnosticUploader::prepareLog(folder.file(QStringLiteral("latin1.log"), "caf\xe9\n"),
                                             QStringLiteral("/home/a"), true),
              std::nullopt);
}

TEST(DiagnosticUploadPreparation, TheBodyIsOneCompactObjectOfSixTexts)
{
    // The 250 milliseconds are there to be dropped: 09:30:05.250 UTC must be written as 09:30:05Z.
    const QDateTime now(QDate(2026, 12, 17), QTime(9, 30, 5, 250), Qt::UTC);
    const QByteArray body = DiagnosticUploader::requestBody(
        QStringLiteral("it fails"), QStringLiteral("a@b.org"), QStringLiteral("line\n"), now);
    // The log text holds a newline, but JSON escapes it as a backslash and an n. A raw newline
    // byte could therefore come only from indented output.
    EXPECT_FALSE(body.contains('\n')) << "compact";
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // The count catches an extra field, which the lookups by name below would miss.
    EXPECT_EQ(object.size(), 6);
    EXPECT_EQ(object.value("app").toString(), "Quillmast");
    EXPECT_EQ(object.value("version").toString(), DiagnosticUploader::appVersionString());
    EXPECT_EQ(object.value("timestamp").toString(), "2026-12-17T09:30:05Z");
    EXPECT_EQ(object.value("note").toString(), "it fails");
    EXPECT_EQ(object.value("contact").toString(), "a@b.org");
    EXPECT_EQ(object.value("logs").toString(), "line\n");
}

struct ReplyCase
{
    const char* name;
    // The HTTP status, or 0 when no response arrived.
    int status;
    QByteArray body;
    UploadOutcome expected;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by the reply table and the test against the server; both append the server's own words to
// it.
const QString kTrouble503
    = QStringLiteral("The log server is having trouble right now (HTTP 503). Try again in a minute.");

// For 200 and 201 the reply's "message" is shown if the body is JSON and the value is a text;
// otherwise a fixed sentence is used. For failures the status picks the sentence, and the trimmed
// body follows unless it is blank: "Busy\n" becomes "Busy", and 800 characters are cut to 500. 500
// and 503 share a wording, but 501 gets the general one, so the choice is not made for the whole
// 5xx range.
std::vector<ReplyCase> replyCases()
{
    return {
        {"MessageOfA200", 200, R"({"message":"Stored. ID: 7f3a"})",
         UploadOutcome::success("Stored. ID: 7f3a")},
        {"A201WithoutBody", 201, "", UploadOutcome::success("Diagnostic log sent.")},
        {"NotJson", 200, "thanks", UploadOutcome::success("Diagnostic log sent.")},
        {"MessageNotAText", 200, R"({"message":5})", UploadOutcome::success("Diagnostic log sent.")},
        {"Rejected", 403, "", UploadOutcome::failure("The server rejected the upload (HTTP 403).")},
        {"TooLarge", 413, "",
         UploadOutcome::failure("The log is larger than the server accepts (HTTP 413).")},
        {"TooMany", 429, "",
         UploadOutcome::failure(
             "Too many uploads from your network recently (HTTP 429). Please try again later.")},
        {"TroubleWithAWord", 503, "Busy\n",
         UploadOutcome::failure(kTrouble503 + "\n\nServer response: Busy")},
        {"NotImplementedIsAnyOther", 501, "", UploadOutcome::failure("The server returned HTTP 501.")},
        {"BlankBodyNotShown", 500, " \n\t ",
         UploadOutcome::failure(
             "The log server is having trouble right now (HTTP 500). Try again in a minute.")},
        {"LongBodyCut", 404, QByteArray(800, 'z'),
         UploadOutcome::failure("The server returned HTTP 404.\n\nServer response: "
                                + QString(500, QLatin1Char('z')))},
        {"NoResponse", 0, "",
         UploadOutcome::failure("No response from the server. Check your network connection and try again.")},
    };
}

class DiagnosticUploadReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(DiagnosticUploadReplyTest, EachReplyHasItsText)
{
    const ReplyCase& c = GetParam();
    EXPECT_EQ(DiagnosticUploader::outcomeOf(c.status, c.body), c.expected);
}

// The generator names each test after its case, so these names must also be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Replies, DiagnosticUploadReplyTest, ::testing::ValuesIn(replyCases()),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) {
                             return std::string(info.param.name);
                         });

// An uploader over a private log, settings and home.
class DiagnosticUploadFixture : public ::testing::Test
{
protected:
    // The one log line combines an account name in a home path, folder and file names, and a URL
    // with user and host, so a single upload can show that each of them is replaced.
    DiagnosticUploadFixture()
    {
        m_log = m_folder.file(
            QStringLiteral("diagnostic.log"),
            "[copy] copied /home/carol/Projects/plan.odt, to sftp://carol@files.example.com/x\n");
    }

    // Builds a new uploader for each call over the same settings, so a test can change a setting
    // between two calls. The uploader is a local that lives until waitFor has finished the
    // coroutine. The default null client suits tests whose upload ends before a request is sent.
    UploadOutcome upload(HttpClient* http = nullptr, bool includeNames = false)
    {
        const DiagnosticUploader uploader({&m_defaults, http, m_log, QStringLiteral("/home/carol")});
        return QCoro::waitFor(
            uploader.upload(QStringLiteral("it broke"), QStringLiteral("c@example.org"), includeNames));
    }

    // Must stay the first member: the settings file and the log lie in this folder. Members are
    // built in the order of declaration and destroyed in reverse, so the folder exists before them
    // and outlives them.
    test::TempDir m_folder;
    UserDefaults m_defaults{m_folder(QStringLiteral("defaults.json"))};
    QString m_log;
};

TEST_F(DiagnosticUploadFixture, WithoutAnEndpointTheUserIsToldWhereToSetOne)
{
    const UploadOutcome unset = UploadOutcome::failure(
        "No log service is set. Put its https address under \"diagnosticUploadURL\" (and its token under "
        "\"diagnosticUploadToken\") in "
        + m_defaults.filePath() + " while Quillmast is closed, or attach the log to a bug report.");
    EXPECT_EQ(upload(), unset) << "absent";
    // An empty value counts as no setting at all, not as a malformed address, which gets a
    // different message in the next test.
    m_defaults.set(DiagnosticUploader::uploadURLKey, QString());
    EXPECT_EQ(upload(), unset) << "empty";
}

// An address that is set but unusable is reported as a failed preparation. Plain HTTP is refused
// even for the loopback address.
TEST_F(DiagnosticUploadFixture, WithoutAnHttpsEndpointNothingCanBePrepared)
{
    const UploadOutcome cannot = UploadOutcome::failure("Couldn't prepare the log data.");
    m_defaults.set(DiagnosticUploader::uploadURLKey, QStringLiteral("http://127.0.0.1:9/quillmast-logs"));
    EXPECT_EQ(upload(), cannot) << "plain HTTP";
    m_defaults.set(DiagnosticUploader::uploadURLKey, QStringLiteral("not a url at all"));
    EXPECT_EQ(upload(), cannot);
}

// The endpoint is a well-formed https address, so the missing log alone decides the outcome.
// Nothing needs to listen there, as the upload ends before it needs a client.
TEST_F(DiagnosticUploadFixture, WithoutALogTheUserIsToldToReproduceFirst)
{
    QFile::remove(m_log);
    m_defaults.set(DiagnosticUploader::uploadURLKey, QStringLiteral("https://127.0.0.1:9/quillmast-logs"));
    // The expected text comes from UploadError itself, so rewording it there does not break this
    // test.
    EXPECT_EQ(upload(), UploadOutcome::failure(UploadError{UploadError::Case::noLog}.errorDescription()));
}

// The same against the tests' Apache over TLS with its test CA.
class HttpPeerDiagnosticUploadTest : public DiagnosticUploadFixture
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with
    // m_trusting still null.
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.isRunning()) << m_peer.failure().toStdString();
        m_trusting = std::make_unique<HttpClient>(HttpClient::Configuration{m_peer.caCertificate()});
    }

    // The query tells the script at this address how to answer: echo=1 sends the request back,
    // while status and body choose the reply.
    void useEndpoint(const QString& query)
    {
        m_defaults.set(DiagnosticUploader::uploadURLKey,
                       m_peer.https(QStringLiteral("/cgi/answer?") + query).toString());
    }

    // A reference to one server shared between tests, so a test should leave it as it found it.
    test::HttpPeer& m_peer = test::HttpPeer::shared();
    std::unique_ptr<HttpClient> m_trusting;
};

TEST_F(HttpPeerDiagnosticUploadTest, PostsTheRedactedLogAsJsonWithTheToken)
{
    useEndpoint(QStringLiteral("echo=1"));
    m_defaults.set(DiagnosticUploader::uploadTokenKey, QStringLiteral("0123456789abcdef0123456789abcdef"));
    const UploadOutcome outcome = upload(m_trusting.get());
    ASSERT_EQ(outcome.kind, UploadOutcome::Kind::success) << outcome.message.toStdString();

    // There are two layers of JSON. The reply's message describes the request as the server saw
    // it, and its "body" is a text that holds the posted JSON, so it is parsed a second time
    // below.
    const QJsonObject arrived = QJsonDocument::fromJson(outcome.message.toUtf8()).object();
    EXPECT_EQ(arrived.value("method").toString(), "POST");
    EXPECT_EQ(arrived.value("contentType").toString(), "application/json");
    EXPECT_EQ(arrived.value("token").toString(), "0123456789abcdef0123456789abcdef");
    const QJsonObject body = QJsonDocument::fromJson(arrived.value("body").toString().toUtf8()).object();
    EXPECT_EQ(body.value("note").toString(), "it broke");
    EXPECT_EQ(body.value("contact").toString(), "c@example.org");
    const QString logs = body.value("logs").toString();
    EXPECT_TRUE(logs.startsWith("[copy] copied /home/[REDACTED]/")) << logs.toStdString();
    // Only the log is searched for these. The note and the contact address are meant to arrive as
    // typed, as checked above.
    for (const char* secret : {"carol", "Projects", "plan", "files.example.com"})
        EXPECT_FALSE(logs.contains(QString::fromUtf8(secret))) << secret;
    // The user and the host of the URL collapse into one host token, while the extension of the
    // file name stays.
    EXPECT_TRUE(logs.contains(".odt, to sftp://\u2039host-")) << logs.toStdString();
}

// Sends three replies of the table through a real connection, to show that status and body reach
// the outcome unchanged.
TEST_F(HttpPeerDiagnosticUploadTest, TheServersStatusGivesTheText)
{
    useEndpoint(QStringLiteral("status=503&body=Busy"));
    EXPECT_EQ(upload(m_trusting.get()), UploadOutcome::failure(kTrouble503 + "\n\nServer response: Busy"));
    useEndpoint(QStringLiteral("status=501"));
    EXPECT_EQ(upload(m_trusting.get()), UploadOutcome::failure("The server returned HTTP 501."));
    useEndpoint(QStringLiteral("status=201"));
    EXPECT_EQ(upload(m_trusting.get()), UploadOutcome::success("Diagnostic log sent."));
}

TEST_F(HttpPeerDiagnosticUploadTest, AnUntrustedCertificateIsTheNetworksErrorNotASuccess)
{
    useEndpoint(QStringLiteral("status=200"));
    // This client lacks the test CA, so the TLS handshake fails and the 200 that the script would
    // send never counts.
    HttpClient systemOnly;
    const UploadOutcome outcome = upload(&systemOnly);
    EXPECT_EQ(outcome.kind, UploadOutcome::Kind::failure);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("127.0.0.1"))) << outcome.message.toStdString();
}

}  // namespace
