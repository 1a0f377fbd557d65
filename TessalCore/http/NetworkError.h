#pragma once

#include "TessalCore/core/TessalError.h"

#include <QString>

#include <iosfwd>

// The failure of an HTTP exchange, naming the host it was about (its
// subject). It counts as TessalError::networkError with toPlatformError() as
// the cause. The codes are the URL-loading codes that retry classification
// knows, so a time-out or a lost connection counts as transient and a cancel
// as permanent. TLS failures and
// refused requests use codes outside the transient set: trying again would
// meet the same certificate or the same request.
class NetworkError : public TessalError
{
public:
    enum class Code : qint64 {
        cancelled = -999,
        // The request could not be sent as asked: a header with a line
        // break, a URL that is not http or https, a body source that ended
        // early.
        invalidRequest = -1000,
        timedOut = -1001,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        tooManyRedirects = -1007,
        badServerResponse = -1011,
        // Credentials the client will not send as asked (Basic over plain
        // HTTP without the caller's consent).
        userAuthenticationRequired = -1013,
        secureConnectionFailed = -1200,
        serverCertificateUntrusted = -1202,
    };

    // The domain of toPlatformError().
    static inline const QString domain = QStringLiteral("URL");

    NetworkError(Code code, QString host, QString detail = {});

    Code code() const { return m_code; }
    const QString& host() const { return m_host; }
    // What went wrong beyond the code, such as the system's or OpenSSL's text.
    const QString& detail() const { return m_detail; }

    PlatformError toPlatformError() const;

private:
    Code m_code;
    QString m_host;
    QString m_detail;
};

void PrintTo(const NetworkError& error, std::ostream* os);
