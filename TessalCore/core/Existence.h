#pragma once

#include "TessalCore/core/TessalError.h"

#include <optional>

// The answer of an existence check that can tell "not there" from "could not
// tell": a conflict check that overwrote on a failed look would lose data.
struct Existence
{
    enum class Answer { yes, no, unknown };

    Answer answer = Answer::unknown;
    // Why the answer is unknown.
    std::optional<TessalError> error;

    static Existence yes() { return {Answer::yes, std::nullopt}; }
    static Existence no() { return {Answer::no, std::nullopt}; }
    static Existence unknown(TessalError why) { return {Answer::unknown, std::move(why)}; }

    bool isYes() const { return answer == Answer::yes; }
    bool isNo() const { return answer == Answer::no; }
    bool isUnknown() const { return answer == Answer::unknown; }
};
