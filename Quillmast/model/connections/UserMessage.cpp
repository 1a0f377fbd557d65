/*
 * Leaves the wording to UserFacingError and returns its description unchanged.
 */
#include "Quillmast/model/connections/UserMessage.h"

#include "Quillmast/model/alerts/UserFacingError.h"

QString userMessage(const std::exception_ptr& error)
{
    return UserFacingError::of(error).description;
}
