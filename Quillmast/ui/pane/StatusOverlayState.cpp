/*
 * Translates the pane's failed listing into the overlay's icon, texts and button titles, or into
 * nothing when the overlay should stay hidden. The cases are tried in a fixed order and the first
 * that fits wins. StatusOverlayAction::run() uses the same isConnectionLoss() test, which keeps
 * the button's title and its effect in step.
 */
#include "Quillmast/ui/pane/StatusOverlayState.h"

#include "Quillmast/model/connect/FailureLines.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/ui/pane/ConnectionSecretPrompt.h"

#include <ostream>

namespace {

const QString cantOpenTitle = QStringLiteral("Can\u2019t open this folder");

// The overlay has room for a line: a tool's many lines start with the one
// that says why.
QString firstLine(const QString& message)
{
    return FailureLines::of(message).line;
}

}  // namespace

std::optional<StatusOverlayState>
StatusOverlayState::of(const PaneRowState& rows, const PaneLocation& location, const PaneLoadState& load)
{
    const std::optional<TessalError>& error = load.error();
    // The filtered rows count here: rows hidden by a filter do not keep the overlay away.
    if (!error || load.isLoading() || !rows.filteredItems().isEmpty())
        return std::nullopt;
    const QString connectionSymbol = QStringLiteral("network-offline");
    // Has to come before the test for a lost connection. A pending connection whose error is a
    // timeout would otherwise read "Disconnected" with a "Reconnect" button.
    if (const std::optional<StoredCredential> pending = location.activePendingConnection()) {
        const QString name = ConnectionSecretPrompt::connectionName(*pending);
        return StatusOverlayState{Kind::notConnected,
                                  connectionSymbol,
                                  QStringLiteral("Not Connected"),
                                  QStringLiteral("Not Connected"),
                                  name + QLatin1Char('\n') + firstLine(error->errorDescription()),
                                  QStringLiteral("Connect"),
                                  {}};
    }
    if (isConnectionLoss(*error)) {
        return StatusOverlayState{Kind::disconnected,
                                  connectionSymbol,
                                  QStringLiteral("Disconnected"),
                                  QStringLiteral("Disconnected"),
                                  firstLine(error->errorDescription()),
                                  QStringLiteral("Reconnect"),
                                  {}};
    }
    // History index 0 is the first place visited, with nothing before it, so the second button
    // gets no title and is hidden; from index 1 on it reads "Go Back".
    return StatusOverlayState{Kind::cantOpen,
                              QStringLiteral("folder"),
                              cantOpenTitle,
                              cantOpenTitle,
                              firstLine(load.errorMessage()),
                              QStringLiteral("Try Again"),
                              location.historyIndex() >= 1 ? QStringLiteral("Go Back") : QString()};
}

bool StatusOverlayState::isConnectionLoss(const TessalError& error)
{
    // These kinds lead to a new connection, while the rest only list the folder again. A kind
    // added to TessalError later falls under default unless it is named here.
    switch (error.kind()) {
    case TessalError::Kind::connectionFailed:
    case TessalError::Kind::networkError:
    case TessalError::Kind::providerNotAvailable:
    case TessalError::Kind::authenticationRequired:
    case TessalError::Kind::timeout: return true;
    default: return false;
    }
}

// GoogleTest finds this function by its name and prints a state with it when a comparison fails.
// The kind and the symbol are left out, so two unequal states can print the same.
void PrintTo(const StatusOverlayState& state, std::ostream* os)
{
    *os << "{" << state.title.toStdString() << " | " << state.message.toStdString() << " | "
        << state.primaryTitle.toStdString() << " | " << state.secondaryTitle.toStdString() << "}";
}
