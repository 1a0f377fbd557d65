/*
 * Judges the raw bytes of one HTTP request as an authorisation redirect. The result holds either a
 * failure or both code and state, never a mix, so the server can dereference the two once it has
 * ruled out a failure. Requests refused before their query is read carry no answer to send back.
 */
#include "TessalCore/oauth/OAuthCallbackRequest.h"

#include "TessalCore/core/StrictUtf8.h"

#include <QUrl>

namespace {

QByteArray answerWith(const QByteArray& page)
{
    // The length must count bytes, not characters; the page is already UTF-8 here, so its size is
    // right.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nConnection: close\r\n\r\n" + page;
}

// The first item of exactly that name that has a value ("name=" is the
// empty value; "name" alone has none), percent-decoded.
std::optional<QString> queryValue(const QString& query, QStringView name)
{
    // Splitting comes before decoding, so an encoded separator stays inside its value:
    // "code=a%26b&state=x" gives "a&b" for code. A plus sign stays a plus.
    for (const QStringView item : QStringView(query).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QStringView key = equals < 0 ? item : item.left(equals);
        if (QUrl::fromPercentEncoding(key.toUtf8()) != name)
            continue;
        if (equals < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

}  // namespace

QByteArray OAuthCallbackRequest::successPage()
{
    return "<html><body><h1>Authorization Successful</h1><p>You can close this window.</p>"
           "<script>window.close()</script></body></html>";
}

QByteArray OAuthCallbackRequest::failurePage(const QString& error)
{
    // The text comes from the request's query, so it is escaped before it enters the page. The
    // apostrophe is replaced afterwards; the other way round, the ampersand of its entity would be
    // escaped again.
    return "<html><body><h1>Authorization Failed</h1><p>"
        + error.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")).toUtf8()
        + "</p><script>window.close()</script></body></html>";
}

OAuthCallbackRequest OAuthCallbackRequest::judge(const QByteArray& bytes)
{
    OAuthCallbackRequest request;
    // Bytes that are not valid UTF-8 become an empty text, which the GET test below refuses.
    const QString text = decodeStrictUtf8(bytes).value_or(QString());
    const QString firstLine = text.section(QStringLiteral("\r\n"), 0, 0);
    if (!firstLine.startsWith(QLatin1String("GET "))) {
        request.failure = OAuthError::authorizationFailed(QStringLiteral("Invalid request"));
        return request;
    }
    const QStringList pieces = firstLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2) {
        request.failure = OAuthError::authorizationFailed(QStringLiteral("Invalid request format"));
        return request;
    }
    // The request line carries only a path and query, such as "/callback?code=abc&state=xyz"; the
    // fixed prefix completes it for QUrl.
    const QUrl url(QStringLiteral("http://localhost") + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid()) {
        request.failure = OAuthError::authorizationFailed(QStringLiteral("Invalid URL in request"));
        return request;
    }
    // Kept encoded so that queryValue sees the real separators.
    const QString query = url.query(QUrl::FullyEncoded);
    request.code = queryValue(query, u"code");
    request.state = queryValue(query, u"state");
    // An error outranks a code sent along with it, hence the resets.
    if (const std::optional<QString> error = queryValue(query, u"error")) {
        request.answer = answerWith(failurePage(*error));
        request.failure = OAuthError::authorizationFailed(*error);
        request.code.reset();
        request.state.reset();
        return request;
    }
    request.answer = answerWith(successPage());
    if (!request.code || !request.state) {
        request.failure
            = OAuthError::authorizationFailed(QStringLiteral("Missing code or state in callback"));
        // Clears the one that did arrive, so a failed result never holds half a pair.
        request.code.reset();
        request.state.reset();
    }
    return request;
}
