/*
 * Looks into a captured exception by rethrowing it and catching it by type, so the pointer passed
 * in must not be null. Two views come out: a TessalError to throw onward, and a PlatformError
 * whose domain, code and text feed the log and the messages. A full disk is recognised on the way
 * to the TessalError, and isOutOfSpace asks by running that same conversion.
 */
#include "TessalCore/local/LocalFailure.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>

namespace {

const QString kTessalDomain = QStringLiteral("TessalError");
const QString kOtherDomain = QStringLiteral("TessalCore");

PlatformError platformErrorOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformException& error) {
        return error.error();
    } catch (const TessalError& error) {
        // A wrapped platform error names the cause better than the wrapper's case.
        if (const auto& underlying = error.underlying())
            return {underlying->domain, underlying->code, error.errorDescription(), {}};
        // Without a platform error beneath, the number of the kind serves as the code.
        return {kTessalDomain, qint64(error.kind()), error.errorDescription(), {}};
    } catch (const std::exception& error) {
        return {kOtherDomain, 0, QString::fromUtf8(error.what()), {}};
    } catch (...) {
        return {kOtherDomain, 0, QStringLiteral("unexpected failure"), {}};
    }
}

bool isOutOfSpaceError(const PlatformError& error)
{
    return error.domain == PlatformError::posixDomain && (error.code == ENOSPC || error.code == EDQUOT);
}

}  // namespace

TessalError LocalFailure::asTessalError(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TessalError& error) {
        // An unknown around ENOSPC turns into quotaExceeded here, while one around another
        // platform error is built again as unknown. Kinds other than unknown keep their case even
        // when they wrap an error.
        if (error.kind() == TessalError::Kind::unknown && error.underlying())
            return asTessalError(*error.underlying());
        return error;
    } catch (...) {
        return asTessalError(platformErrorOf(failure));
    }
}

TessalError LocalFailure::asTessalError(const PlatformError& error)
{
    if (isOutOfSpaceError(error))
        return LocalErrorMapper::writeError(int(error.code), error.path);
    return TessalError::unknown(error);
}

bool LocalFailure::isOutOfSpace(const std::exception_ptr& failure)
{
    return asTessalError(failure).kind() == TessalError::Kind::quotaExceeded;
}

QString LocalFailure::domainAndCode(const std::exception_ptr& failure)
{
    // A plain std::exception, for example, reads "TessalCore#0".
    const PlatformError error = platformErrorOf(failure);
    return error.domain + QLatin1Char('#') + QString::number(error.code);
}

QString LocalFailure::description(const std::exception_ptr& failure)
{
    return platformErrorOf(failure).localizedDescription();
}

bool LocalFailure::isCancellation(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TessalError& error) {
        // Only this kind counts: a platform error is no cancellation, whatever its code.
        return error.kind() == TessalError::Kind::operationCancelled;
    } catch (...) {
        return false;
    }
}
