/*
 * Prepares the diagnostic log, posts it as JSON to the configured https address and turns whatever
 * happens into a text for the user. upload() reads the settings first, then hands copies to the
 * I/O pool, where the file is read, redacted, shortened and sent in one blocking run. The static
 * steps share no state, so each can be called alone. Failures pass through UploadError, which
 * holds the wording, before they become an UploadOutcome.
 */
#include "Quillmast/model/diagnostics/DiagnosticUploader.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/diagnostics/LogRedaction.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <ostream>

namespace {

// Used as both the idle and the total limit, so a slow but steady exchange also ends after 30
// seconds.
constexpr std::chrono::milliseconds kTimeout{30000};
// A reply longer than this is the server's mistake; only its start is shown.
constexpr qsizetype kReplyBytesKept = 64 * 1024;

// Keeps the start of a reply and drops the rest.
class ReplySink : public HttpBodySink
{
public:
    // The room left never falls below zero, because no write goes past the limit. With 65,000
    // bytes held, a chunk of 1,000 adds 536 and fills the 65,536; later chunks add nothing.
    void write(const char* data, qsizetype size) override
    {
        m_bytes.append(data, std::min(size, kReplyBytesKept - m_bytes.size()));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Requires https and a host, so a plain http address is refused before the log or the token goes
// anywhere. The caller handles an empty setting beforehand, as it has a message of its own.
std::optional<QUrl> endpointOf(const QString& setting)
{
    const QUrl url(setting, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// For cases whose text needs no further detail. noService names the settings file and server needs
// a status, so those errors are built in full where they arise.
UploadOutcome failure(UploadError::Case kind)
{
    return UploadOutcome::failure(UploadError{kind}.errorDescription());
}

}  // namespace

void PrintTo(const UploadOutcome& outcome, std::ostream* os)
{
    *os << (outcome.kind == UploadOutcome::Kind::success ? "success(" : "failure(")
        << outcome.message.toStdString() << ")";
}

QString UploadError::errorDescription() const
{
    switch (kind) {
    case Case::noLog:
        return QStringLiteral(
            "There's no diagnostic log to send yet. Reproduce the problem first (e.g. try the "
            "file move that fails), then send the log.");
    case Case::noService:
        return QStringLiteral(
                   "No log service is set. Put its https address under \"diagnosticUploadURL\" (and "
                   "its token under \"diagnosticUploadToken\") in ")
            + settingsFile + QStringLiteral(" while Quillmast is closed, or attach the log to a bug report.");
    case Case::prepareFailed: return QStringLiteral("Couldn't prepare the log data.");
    case Case::noResponse:
        return QStringLiteral("No response from the server. Check your network connection and try again.");
    case Case::server: break;
    }
    // Only the server case gets this far; the others have returned above. The status picks the
    // sentence, and the server's own words, if there are any, follow after a blank line.
    QString text;
    switch (status) {
    case 403: text = QStringLiteral("The server rejected the upload (HTTP 403)."); break;
    case 413: text = QStringLiteral("The log is larger than the server accepts (HTTP 413)."); break;
    case 429:
        text = QStringLiteral(
            "Too many uploads from your network recently (HTTP 429). Please try again later.");
        break;
    case 500:
    case 502:
    case 503:
    case 504:
        text = QStringLiteral("The log server is having trouble right now (HTTP %1). Try again in a minute.")
                   .arg(status);
        break;
    default: text = QStringLiteral("The server returned HTTP %1.").arg(status); break;
    }
    if (body && !body->isEmpty())
        text += QStringLiteral("\n\nServer response: ") + *body;
    return text;
}

DiagnosticUploader::DiagnosticUploader(Services services)
    : m_services(std::move(services))
{
}

QCoro::Task<UploadOutcome> DiagnosticUploader::upload(QString note, QString contact, bool includeNames) const
{
    // Settings are read here, before the work moves to the pool. The defaults pointer is used
    // unchecked and must be set.
    const QString logPath = m_services.logPath.isEmpty() ? DiagnosticLog::logPath() : m_services.logPath;
    const QString home = m_services.home.isEmpty() ? QDir::homePath() : m_services.home;
    const QString endpoint = m_services.defaults->string(uploadURLKey).value_or(QString());
    const QString token = m_services.defaults->string(uploadTokenKey).value_or(QString());
    HttpClient* http = m_services.http ? m_services.http : &HttpClient::shared();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The defaults file is rewritten from memory, so an edit made while the
    // application runs would be lost: hence "while Quillmast is closed".
    const UploadError noService{UploadError::Case::noService, 0, std::nullopt,
                                m_services.defaults->filePath()};

    // The lambda works on copies and static functions, so it does not need this object while it
    // runs. The HTTP client is copied only as a pointer and must stay alive until the exchange
    // ends.
    auto exchange = onIoPool([=]() -> UploadOutcome {
        // The log comes first, so a user with neither a log nor a service is told about the
        // missing log.
        const std::optional<QString> logs = prepareLog(logPath, home, includeNames);
        if (!logs)
            return failure(UploadError::Case::noLog);
        if (endpoint.isEmpty())
            return UploadOutcome::failure(noService.errorDescription());
        const std::optional<QUrl> url = endpointOf(endpoint);
        if (!url)
            return failure(UploadError::Case::prepareFailed);
        HttpRequest request;
        request.method = QByteArrayLiteral("POST");
        request.url = *url;
        request.headers.set(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        // Without a token the header is left out rather than sent empty.
        if (!token.isEmpty())
            request.headers.set(QByteArrayLiteral("X-QM-Token"), token.toUtf8());
        request.body = requestBody(note, contact, *logs, now);
        request.idleTimeout = kTimeout;
        request.totalTimeout = kTimeout;
        ReplySink reply;
        try {
            const HttpResponse response = http->send(request, reply);
            return outcomeOf(response.statusCode, reply.bytes());
        } catch (const NetworkError& error) {
            // A refused certificate is a failure like any other, never a success.
            return UploadOutcome::failure(error.errorDescription());
        }
    });
    co_return co_await exchange;
}

std::optional<QString> DiagnosticUploader::prepareLog(const QString& logPath, const QString& home,
                                                      bool includeNames)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Stateless makes an incomplete character at the end of the file count as an error instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(file.readAll());
    // The error can be asked for only now, since decoding takes place when its result is assigned
    // to the string. Unreadable, empty and wrongly encoded files all give no log.
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    // Shortening comes last, so the limit is measured on the redacted text, whose length may
    // differ from the file's.
    text = LogRedaction::anonymize(text, home);
    if (!includeNames)
        text = LogRedaction::redactPaths(text);
    return truncated(text);
}

QString DiagnosticUploader::truncated(const QString& text)
{
    // The limit is compared with UTF-8 bytes here, while the walk below counts characters.
    if (text.toUtf8().size() <= maximumLogBytes)
        return text;
    // Characters as people count them: a letter with its accents is one.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.toEnd();
    qsizetype kept = 0;
    // Walks back from the end one character at a time. For 1,200,000 ASCII letters it stops after
    // 1,100,000 steps at position 100,000, and the text from there on is kept. Reaching the
    // beginning first leaves kept below the limit, and start becomes 0.
    while (kept < maximumLogBytes && characters.toPreviousBoundary() > 0)
        ++kept;
    const qsizetype start = kept < maximumLogBytes ? 0 : characters.position();
    return QStringLiteral("[TRUNCATED \u2014 showing the latest ~1MB]\n\n") + text.mid(start);
}

QByteArray DiagnosticUploader::requestBody(const QString& note, const QString& contact, const QString& logs,
                                           const QDateTime& now)
{
    // QJsonObject sorts its keys, so the order of these inserts does not show in the body. Quotes
    // and line breaks in the log are escaped by the JSON writer.
    QJsonObject object;
    object.insert(QStringLiteral("app"), QStringLiteral("Quillmast"));
    object.insert(QStringLiteral("version"), appVersionString());
    object.insert(QStringLiteral("timestamp"), now.toUTC().toString(Qt::ISODate));
    object.insert(QStringLiteral("note"), note);
    object.insert(QStringLiteral("contact"), contact);
    object.insert(QStringLiteral("logs"), logs);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

UploadOutcome DiagnosticUploader::outcomeOf(int status, const QByteArray& body)
{
    // No HTTP status is zero or negative, so such a value is taken to mean that no answer came.
    if (status <= 0)
        return failure(UploadError::Case::noResponse);
    // Other statuses, 204 and redirects included, end as a server error below.
    if (status == 200 || status == 201) {
        // A body that is not JSON gives a null document, whose object is empty, so the fixed text
        // is used. A reply cut short by ReplySink ends the same way. A message such as "Stored.
        // ID: 42" is passed on unchanged, and DiagnosticLogSending looks for the ID in it.
        const QJsonDocument reply = QJsonDocument::fromJson(body);
        const QJsonValue message = reply.object().value(QStringLiteral("message"));
        if (reply.isObject() && message.isString())
            return UploadOutcome::success(message.toString());
        return UploadOutcome::success(QStringLiteral("Diagnostic log sent."));
    }
    UploadError error{UploadError::Case::server, status};
    // Trimmed before the test, so a body of blanks adds no "Server response" part.
    const QString text = QString::fromUtf8(body).trimmed();
    if (!text.isEmpty())
        error.body = text.left(500);
    return UploadOutcome::failure(error.errorDescription());
}

// With no application version set the result is "? (?)".
QString DiagnosticUploader::appVersionString()
{
    const QString version = QCoreApplication::applicationVersion();
    // Builds carry no build number of their own.
    return (version.isEmpty() ? QStringLiteral("?") : version) + QStringLiteral(" (?)");
}
