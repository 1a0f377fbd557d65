/*
 * Sorts failures into those worth another try and those that are final. An exception is first
 * unwrapped to a TessalError or PlatformError, then judged by its message and after that, where it
 * has one, by its domain and code. The message can only veto a retry. Codes found in neither the
 * transient nor the permanent list fall to the default of the method that asks, and these defaults
 * differ.
 */
#include "Quillmast/model/transfer/RetryRules.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/platform/PlatformError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// No code stands in both POSIX lists. This one answers isTransient, the next one isPermanentCode.
constexpr std::array transientPosixCodes{EIO,      ETIMEDOUT,   ECONNRESET, ECONNABORTED, ECONNREFUSED,
                                         ENETDOWN, ENETUNREACH, ENETRESET,  EHOSTDOWN,    EHOSTUNREACH,
                                         EPIPE,    EAGAIN,      EBUSY,      ESTALE,       EINTR};
constexpr std::array permanentPosixCodes{EACCES, EPERM,  ENOENT,  ENOSPC, EDQUOT,
                                         EROFS,  EEXIST, ENOTDIR, EISDIR};

using Url = NetworkError::Code;
// The URL-loading codes; those the HTTP client never raises are kept so that
// errors arriving from elsewhere in this domain are judged the same way.
constexpr std::array<qint64, 11> transientUrlCodes{qint64(Url::timedOut),
                                                   qint64(Url::networkConnectionLost),
                                                   -1009,  // not connected to the internet
                                                   qint64(Url::cannotConnectToHost),
                                                   qint64(Url::cannotFindHost),
                                                   -1006,  // DNS look-up failed
                                                   -1008,  // resource unavailable
                                                   qint64(Url::badServerResponse),
                                                   -1018,
                                                   -1019,
                                                   -1020};
constexpr std::array<qint64, 5> permanentUrlCodes{qint64(Url::cancelled),
                                                  qint64(Url::userAuthenticationRequired),
                                                  -1012,  // user cancelled authentication
                                                  -1102,  // no permission to read the file
                                                  -1100};  // file does not exist

// Must be written in lower case, since looksPermanent lowers the message before it searches. A
// phrase matches inside longer words too: "cancel" also catches "Cancelled".
const std::array<QString, 18> permanentPhrases{
    QStringLiteral("permission denied"), QStringLiteral("not permitted"),  QStringLiteral("access denied"),
    QStringLiteral("no such file"),      QStringLiteral("not found"),      QStringLiteral("does not exist"),
    QStringLiteral("authentication"),    QStringLiteral("host key"),       QStringLiteral("login incorrect"),
    QStringLiteral("not a directory"),   QStringLiteral("is a directory"), QStringLiteral("quota"),
    QStringLiteral("no space"),          QStringLiteral("disk full"),      QStringLiteral("read-only"),
    QStringLiteral("already exists"),    QStringLiteral("cancel"),         QStringLiteral("not connected"),
};

template <typename Array> bool holds(const Array& codes, qint64 code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// errno values are ints; a code outside that range names no errno at all.
bool isPosixCodeIn(const auto& codes, qint64 code)
{
    // Without this check the cast below would wrap: 4294967301 would become 5, which is EIO on
    // Linux, and pass for a transient error.
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max())
        return false;
    return holds(codes, int(code));
}

}  // namespace

double RetryRules::retryDelay(int attempt)
{
    // Attempt 1 gives exponent 0 and 1 second, attempt 3 gives 2 and 4 seconds, and attempt 9 is
    // held at 3, so 8 seconds. Attempt 0 counts like the first.
    const int exponent = std::clamp(attempt - 1, 0, 3);
    return std::ldexp(1.0, exponent);
}

// Rethrows the stored exception to learn its type, so error must not be null.
bool RetryRules::isTransient(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError& network) {
        return isTransient(network.toPlatformError());
    } catch (const PlatformException& platform) {
        return isTransient(platform.error());
    } catch (const TessalError& tessal) {
        return isTransient(tessal);
    } catch (const std::system_error& system) {
        // The standard library's file and thread errors carry an errno.
        const std::error_category& category = system.code().category();
        // Values of other categories, such as the iostream one, are no errno and could match a
        // transient code by chance.
        if (category != std::generic_category() && category != std::system_category())
            return false;
        return isTransient(PlatformError{
            PlatformError::posixDomain, system.code().value(), QString::fromLocal8Bit(system.what()), {}});
    } catch (...) {
        // No domain and no code: nothing marks it as temporary.
        return false;
    }
}

bool RetryRules::isTransient(const TessalError& error)
{
    // The kind sets how much proof is needed. A network error with an unlisted code, such as
    // EINVAL, and a harmless message is retried; the same underlying error under the kind unknown
    // is not.
    switch (error.kind()) {
    // Only the reason text can rule out a retry here; an underlying error is not consulted.
    case TessalError::Kind::connectionFailed: return !looksPermanent(error.reason());
    case TessalError::Kind::networkError: {
        // A network failure is worth another try unless it says otherwise.
        const std::optional<PlatformError>& underlying = error.underlying();
        return !underlying
            || (!looksPermanent(underlying->localizedDescription()) && !isPermanentCode(*underlying));
    }
    // Here the underlying error must itself count as transient; without one there is no retry.
    case TessalError::Kind::unknown: return error.underlying() && isTransient(*error.underlying());
    case TessalError::Kind::timeout: return true;
    default: return false;
    }
}

bool RetryRules::isTransient(const PlatformError& error)
{
    // Comes before the codes so that the text wins: a time-out code whose message says "permission
    // denied" is final.
    if (looksPermanent(error.localizedDescription()))
        return false;
    if (error.domain == NetworkError::domain)
        return holds(transientUrlCodes, error.code);
    if (error.domain == PlatformError::posixDomain)
        return isPosixCodeIn(transientPosixCodes, error.code);
    // A domain without a list of its own gives no ground for a retry.
    return false;
}

bool RetryRules::looksPermanent(const QString& message)
{
    // An empty message holds no phrase and so leaves the decision to the codes.
    const QString lower = message.toLower();
    return std::any_of(permanentPhrases.begin(), permanentPhrases.end(),
                       [&](const QString& phrase) { return lower.contains(phrase); });
}

bool RetryRules::isPermanentCode(const PlatformError& error)
{
    if (error.domain == PlatformError::posixDomain)
        return isPosixCodeIn(permanentPosixCodes, error.code);
    if (error.domain == NetworkError::domain)
        return holds(permanentUrlCodes, error.code);
    // Means only that the code is not known to be permanent; for a network error with a harmless
    // message that leads to a retry.
    return false;
}
