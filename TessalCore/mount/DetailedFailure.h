#pragma once

#include <QString>

// A failure that keeps more than its one-line message: all that the tool
// behind it said, which a window offers under "Details..." beside the line.
class DetailedFailure
{
public:
    virtual ~DetailedFailure() = default;
    // Empty when the message is all there is.
    virtual QString failureDetails() const = 0;
};
