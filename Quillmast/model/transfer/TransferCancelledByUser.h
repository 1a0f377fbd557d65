#pragma once

#include <exception>

// The user answered a folder merge's conflict question with Cancel. A batch
// that receives it ends at once and shows no error: a cancel is not a failure.
class TransferCancelledByUser : public std::exception
{
public:
    const char* what() const noexcept override { return "Cancelled by the user"; }
};
