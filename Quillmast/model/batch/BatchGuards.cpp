#include "Quillmast/model/batch/BatchGuards.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/plugins/JSPluginProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <typeinfo>

QCoro::Task<bool> BatchGuards::refuseIfReadOnly(UserPrompter& prompter, const PaneManager& pane,
                                                QObject* window)
{
    const ProviderRef provider = pane.provider();
    if (!provider)
        co_return false;
    const TessalProvider& instance = *provider;
    if (typeid(instance) != typeid(JSPluginProvider))
        co_return false;
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = provider->displayName() + QStringLiteral(" is read-only");
    alert.informativeText = QStringLiteral(
        "You can view files here and copy them to the other pane, but you can't change them.");
    alert.addButton(QStringLiteral("OK"));
    alert.defaultButton = 0;
    alert.parentWindow = window;
    auto asking = prompter.ask(alert);
    co_await asking;
    co_return true;
}

bool BatchGuards::shouldConfirmOperation(const UserDefaults& defaults, const QString& key)
{
    return defaults.boolValue(key) != std::optional(false);
}
