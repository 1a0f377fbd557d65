#pragma once

#include <QString>

#include <exception>

// What the user sees of a caught error: its description, the path or host it
// is about, and whether it was the user's own cancel (not shown as a
// failure). Every kind of error reads the same way wherever it is shown.
struct UserFacingError
{
    QString description;
    QString subject;
    bool cancelled = false;

    static UserFacingError of(const std::exception_ptr& error);
    // The exception being handled; call it inside a catch block.
    static UserFacingError ofCurrent() { return of(std::current_exception()); }

    bool operator==(const UserFacingError&) const = default;
};
