#include "Quillmast/model/batch/BatchGuards.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "TessalCore/platform/UserDefaults.h"

QCoro::Task<bool> BatchGuards::refuseIfReadOnly(UserPrompter& prompter, const PaneLocation& location,
                                                QObject* window)
{
    const std::optional<Alert> refusal = FileCommandRoutines::readOnlyAlert(location, window);
    if (!refusal)
        co_return false;
    auto asking = prompter.ask(*refusal);
    co_await asking;
    co_return true;
}

bool BatchGuards::shouldConfirmOperation(const UserDefaults& defaults, const QString& key)
{
    return defaults.boolValue(key) != std::optional(false);
}
