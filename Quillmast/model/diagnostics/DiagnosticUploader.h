#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <iosfwd>
#include <optional>

class HttpClient;
class UserDefaults;

// What an upload of the diagnostic log came to: a text to show.
struct UploadOutcome
{
    enum class Kind { success, failure };

    Kind kind = Kind::failure;
    QString message;

    static UploadOutcome success(QString message) { return {Kind::success, std::move(message)}; }
    static UploadOutcome failure(QString message) { return {Kind::failure, std::move(message)}; }
    bool operator==(const UploadOutcome&) const = default;
};

void PrintTo(const UploadOutcome& outcome, std::ostream* os);

// Why an upload failed, with the text the user reads.
struct UploadError
{
    enum class Case { noLog, noService, prepareFailed, noResponse, server };

    Case kind;
    int status = 0;
    // The server's answer, trimmed and cut to 500 characters; none when blank.
    std::optional<QString> body;
    // Where the user sets the log service, for noService.
    QString settingsFile;

    QString errorDescription() const;
};

// Sends the diagnostic log, when the user asks, to the log service the
// settings name ("diagnosticUploadURL", an https address, and
// "diagnosticUploadToken"; both empty unless the user sets them): the
// account name always cut from paths, names and hosts replaced by tokens
// unless the user allows them, the newest part only when it is large, in one
// JSON object with a note and a contact address. The request goes through
// the library's HTTP client with the certificate verified. GUI thread; the
// reading and the exchange run on the I/O pool.
class DiagnosticUploader
{
public:
    static inline const QString uploadURLKey = QStringLiteral("diagnosticUploadURL");
    static inline const QString uploadTokenKey = QStringLiteral("diagnosticUploadToken");
    // A prepared text longer than this many UTF-8 bytes keeps its newest characters.
    static constexpr qsizetype maximumLogBytes = 1'100'000;

    struct Services
    {
        UserDefaults* defaults = nullptr;
        // The process's client when null.
        HttpClient* http = nullptr;
        // The shared diagnostic log's file when empty.
        QString logPath;
        // Whose account name is cut; the user's home folder when empty.
        QString home;
    };

    explicit DiagnosticUploader(Services services);

    // Prepares and sends the log; every failure, found before or after the
    // request, arrives as a failure outcome.
    QCoro::Task<UploadOutcome> upload(QString note, QString contact, bool includeNames) const;

    // The log as it would be sent, or the reason it cannot be. Blocking.
    static std::optional<QString> prepareLog(const QString& logPath, const QString& home, bool includeNames);
    // The newest characters of a text past maximumLogBytes, behind a banner.
    static QString truncated(const QString& text);
    // The request body: app, version, timestamp, note, contact, logs.
    static QByteArray requestBody(const QString& note, const QString& contact, const QString& logs,
                                  const QDateTime& now);
    // The outcome of a response with this status and body.
    static UploadOutcome outcomeOf(int status, const QByteArray& body);
    // "version (build)", "?" for a part that is unknown.
    static QString appVersionString();

private:
    Services m_services;
};
