/*
 * Judges a status by the method that was sent, since one number means different things: 405 is
 * alreadyExists for MKCOL but connectionFailed for DELETE. failure() returns the error instead of
 * throwing it, which leaves that to the caller. MKCOL, COPY, MOVE and PUT each end in their own
 * branch, and other methods reach the shared rule at the bottom.
 */
#include "TessalCore/webdav/WebDAVStatus.h"

namespace {

bool isOneOf(int status, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), status) != codes.end();
}

}  // namespace

QString WebDAVStatus::parentOf(const QString& path)
{
    // Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b"; the size check keeps "/"
    // itself from becoming empty.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : trimmed.left(slash);
}

std::optional<TessalError> WebDAVStatus::failure(const QByteArray& method, int status, const QString& path,
                                                 const QString& destination)
{
    const auto other = [&] {
        return TessalError::connectionFailed(
            QString::fromLatin1(method) + QStringLiteral(" failed with status ") + QString::number(status));
    };
    const bool denied = status == 401 || status == 403;
    if (method == "MKCOL") {
        if (status == 201)
            return std::nullopt;
        if (denied)
            return TessalError::permissionDenied(path);
        if (status == 405)
            return TessalError::alreadyExists(path);
        // The server answers 409 when the level above is missing: for "/a/b" the error names "/a".
        if (status == 409)
            return TessalError::notFound(parentOf(path));
        return other();
    }
    if (method == "COPY" || method == "MOVE") {
        if (isOneOf(status, {201, 204}))
            return std::nullopt;
        if (denied)
            return TessalError::permissionDenied(path);
        if (status == 404)
            return TessalError::notFound(path);
        if (status == 412)
            return TessalError::alreadyExists(destination);
        return other();
    }
    if (method == "PUT") {
        if (isOneOf(status, {200, 201, 204}))
            return std::nullopt;
        if (denied)
            return TessalError::permissionDenied(path);
        if (status == 404)
            return TessalError::notFound(parentOf(path));
        // Sent only by a PUT that must not replace (If-None-Match: *).
        if (status == 412)
            return TessalError::alreadyExists(path);
        if (status == 507)
            return TessalError::quotaExceeded();
        return other();
    }
    // A 207 to a DELETE reports members that could not be removed, so it is no success and ends in
    // other(), as does a 206 to a GET.
    const bool success = method == "DELETE" ? isOneOf(status, {200, 204}) : status == 200;
    if (success)
        return std::nullopt;
    if (denied)
        return TessalError::permissionDenied(path);
    if (status == 404)
        return TessalError::notFound(path);
    return other();
}
