/*
 * Shows a folder in a pane, navigating within a local provider or switching to a new one rooted at
 * "/".
 */
#include "Quillmast/model/app/LocalFolderOpening.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "TessalCore/local/LocalProvider.h"

#include <typeinfo>

QCoro::Task<> openLocalFolder(PaneManager& pane, QString folder)
{
    const TessalProvider& provider = *pane.provider();
    // typeid matches the exact class, so a class derived from LocalProvider takes the switch
    // below.
    if (typeid(provider) == typeid(LocalProvider)) {
        auto navigating = pane.navigate(std::move(folder));
        co_await navigating;
        co_return;
    }
    auto switching = pane.switchProvider(std::make_shared<LocalProvider>(QStringLiteral("/")),
                                         std::move(folder), std::nullopt, true);
    co_await switching;
}
