/*
 * Answers two questions ahead of a command: may this pane be written to, and does the user want to
 * be asked first. refuseIfReadOnly builds on readOnlyAlert: no alert lets the command go on,
 * otherwise it waits for the alert to be answered and returns true.
 */
#include "Quillmast/model/batch/BatchGuards.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

std::optional<Alert> BatchGuards::readOnlyAlert(const PaneLocation& location, QObject* parentWindow)
{
    const TessalProvider* provider = location.provider().get();
    if (!ProviderTraits::of(provider).isPluginFileSystem)
        return std::nullopt;
    return Alert::message(
        AlertStyle::informational, provider->displayName() + QStringLiteral(" is read-only"),
        QStringLiteral("You can view files here and copy them to the other pane, but you can't "
                       "change them."),
        parentWindow);
}

QCoro::Task<bool> BatchGuards::refuseIfReadOnly(UserPrompter& prompter, const PaneLocation& location,
                                                QObject* window)
{
    const std::optional<Alert> refusal = readOnlyAlert(location, window);
    if (!refusal)
        co_return false;
    auto asking = prompter.ask(*refusal);
    co_await asking;
    co_return true;
}

bool BatchGuards::shouldConfirmOperation(const UserDefaults& defaults, const QString& key)
{
    // Only a stored false turns the question off. An absent value is an empty optional, which
    // differs from one holding false, so the result is true.
    return defaults.boolValue(key) != std::optional(false);
}
