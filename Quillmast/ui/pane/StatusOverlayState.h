#pragma once

#include <QString>

#include <iosfwd>
#include <optional>

class PaneLoadState;
class PaneLocation;
class PaneRowState;
class TessalError;

// What a pane's status overlay says, read from the pane model: shown only
// when the last listing failed, nothing is loading and no rows are left.
// A restored connection still waiting comes first, then a lost connection,
// then every other failure. This is the one place that reads the model's
// error and connection state for the overlay.
struct StatusOverlayState
{
    enum class Kind { notConnected, disconnected, cantOpen };

    Kind kind;
    // The freedesktop icon name of the symbol, and the words that describe it.
    QString symbol;
    QString symbolDescription;
    QString title;
    QString message;
    QString primaryTitle;
    // Empty when the button is hidden.
    QString secondaryTitle;

    // None when the overlay is hidden.
    static std::optional<StatusOverlayState> of(const PaneRowState& rows, const PaneLocation& location,
                                                const PaneLoadState& load);
    // The failures that mean the connection is gone: connect again rather
    // than list again.
    static bool isConnectionLoss(const TessalError& error);

    bool operator==(const StatusOverlayState&) const = default;
};

void PrintTo(const StatusOverlayState& state, std::ostream* os);
