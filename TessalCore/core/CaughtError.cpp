/*
 * Rethrows the stored error to learn its type, trying TessalError first so that its own
 * description wins over what().
 */
#include "TessalCore/core/CaughtError.h"

#include "TessalCore/core/TessalError.h"

QString CaughtError::describe(const std::exception_ptr& error)
{
    // Rethrowing a null pointer is undefined, so no error gives an empty text.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const TessalError& failure) {
        return failure.errorDescription();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("an exception of no known type");
    }
}
