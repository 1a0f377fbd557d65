#pragma once

#include <QString>

#include <exception>

// The base of the application's own errors: the text the user reads, what
// the error is about, and whether it stands for the user's own cancel, which
// is not shown as a failure. The library's errors are TessalError.
class QuillmastError : public std::exception
{
public:
    virtual QString errorDescription() const = 0;
    // The path or host the error is about; empty when it names none.
    virtual QString subject() const { return {}; }
    virtual bool isCancel() const { return false; }
};
