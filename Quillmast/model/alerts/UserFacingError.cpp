/*
 * Reduces a caught exception to description, subject and cancel flag by rethrowing it and catching
 * by type. The QuillmastError clause must stay ahead of its base std::exception, or its subject
 * and cancel flag would be lost.
 */
#include "Quillmast/model/alerts/UserFacingError.h"

#include "Quillmast/model/alerts/QuillmastError.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/NetworkError.h"

namespace {

bool isCancel(const TessalError& error)
{
    // For a network error its own code decides, and kind() is not asked.
    if (const auto* network = dynamic_cast<const NetworkError*>(&error))
        return network->code() == NetworkError::Code::cancelled;
    return error.kind() == TessalError::Kind::operationCancelled;
}

}  // namespace

UserFacingError UserFacingError::of(const std::exception_ptr& error)
{
    // Rethrowing null is undefined, so no error gives an empty result that is not a cancel.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const TessalError& failure) {
        return {failure.errorDescription(), failure.subject(), isCancel(failure)};
    } catch (const QuillmastError& failure) {
        return {failure.errorDescription(), failure.subject(), failure.isCancel()};
    } catch (const std::exception& failure) {
        return {QString::fromUtf8(failure.what()), {}, false};
    } catch (...) {
        return {QStringLiteral("Unknown error"), {}, false};
    }
}
