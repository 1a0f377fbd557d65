/*
 * Builds the text and the cause of a failed HTTP exchange. headline() picks a sentence by code and
 * description() adds the detail. The constructor hands the result to the base class as a
 * PlatformError with the domain and the numeric code, and toPlatformError() reads it back from
 * there, so the class keeps no second copy.
 */
#include "TessalCore/http/NetworkError.h"

#include <ostream>

namespace {

// The texts avoid the phrases that make retry classification call a failure
// permanent ("not found", "cancel", ...) except where the failure is one.
QString headline(NetworkError::Code code, const QString& host)
{
    using Code = NetworkError::Code;
    // There is no default label, so a compiler can warn when a new code has no text; the return
    // after the switch serves values outside the enum.
    switch (code) {
    case Code::cancelled: return QStringLiteral("The request to %1 was cancelled").arg(host);
    case Code::invalidRequest: return QStringLiteral("The request to %1 was not sent").arg(host);
    case Code::timedOut: return QStringLiteral("The request to %1 timed out").arg(host);
    case Code::cannotFindHost: return QStringLiteral("Cannot find the server %1").arg(host);
    case Code::cannotConnectToHost: return QStringLiteral("Cannot connect to %1").arg(host);
    case Code::networkConnectionLost: return QStringLiteral("The connection to %1 was lost").arg(host);
    case Code::tooManyRedirects: return QStringLiteral("Too many redirects from %1").arg(host);
    case Code::badServerResponse: return QStringLiteral("Bad response from %1").arg(host);
    case Code::userAuthenticationRequired:
        return QStringLiteral("The password for %1 was not sent").arg(host);
    case Code::secureConnectionFailed: return QStringLiteral("The secure connection to %1 failed").arg(host);
    case Code::serverCertificateUntrusted:
        return QStringLiteral("The certificate of %1 is not trusted").arg(host);
    }
    return QStringLiteral("The request to %1 failed").arg(host);
}

QString description(NetworkError::Code code, const QString& host, const QString& detail)
{
    const QString text = headline(code, host);
    // For timedOut, host "nas" and detail "no data for 60 s" this gives "The request to nas timed
    // out: no data for 60 s".
    return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
}

}  // namespace

// The base class is initialized before the members, so it must copy host and detail; only the
// members after it may move from them.
NetworkError::NetworkError(Code code, QString host, QString detail)
    : TessalError(Kind::networkError, {domain, qint64(code), description(code, host, detail), {}}, host)
    , m_code(code)
    , m_host(std::move(host))
    , m_detail(std::move(detail))
{
}

PlatformError NetworkError::toPlatformError() const
{
    // Relies on underlying() being set, which is why the constructor has to give the base class a
    // cause.
    return *underlying();
}

void PrintTo(const NetworkError& error, std::ostream* os)
{
    *os << "NetworkError(" << qint64(error.code()) << ", " << error.what() << ")";
}
