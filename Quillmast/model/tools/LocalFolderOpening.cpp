/*
 * Chooses between plain navigation and a change of provider by what the pane shows now, and waits
 * for whichever it starts.
 */
#include "Quillmast/model/tools/LocalFolderOpening.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "TessalCore/local/LocalProvider.h"

QCoro::Task<> openLocalFolder(PaneManager& pane, QString folder)
{
    if (pane.isLocalProvider()) {
        auto navigating = pane.navigate(std::move(folder));
        co_await navigating;
        co_return;
    }
    // The folder goes along with the switch, so no separate navigation follows.
    auto switching = pane.switchProvider(std::make_shared<LocalProvider>(QStringLiteral("/")),
                                         std::move(folder), std::nullopt, true);
    co_await switching;
}
