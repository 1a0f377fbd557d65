#include "TessalCore/local/LocalFailure.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/PlatformError.h"

namespace {

const QString kTessalDomain = QStringLiteral("TessalError");
const QString kOtherDomain = QStringLiteral("TessalCore");

PlatformError platformErrorOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TessalError& error) {
        // A wrapped platform error names the cause better than the wrapper's case.
        if (const auto& underlying = error.underlying())
            return {underlying->domain, underlying->code, error.errorDescription(), {}};
        return {kTessalDomain, qint64(error.kind()), error.errorDescription(), {}};
    } catch (const PlatformException& error) {
        return error.error();
    } catch (const std::exception& error) {
        return {kOtherDomain, 0, QString::fromUtf8(error.what()), {}};
    } catch (...) {
        return {kOtherDomain, 0, QStringLiteral("unexpected failure"), {}};
    }
}

}  // namespace

TessalError LocalFailure::asTessalError(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TessalError& error) {
        return error;
    } catch (...) {
        return TessalError::unknown(platformErrorOf(failure));
    }
}

QString LocalFailure::domainAndCode(const std::exception_ptr& failure)
{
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
        return error.kind() == TessalError::Kind::operationCancelled;
    } catch (...) {
        return false;
    }
}
