#include "Quillmast/ui/pane/PaneViewServices.h"

#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/ui/feedback/WidgetPrompter.h"
#include "Quillmast/ui/paneview/ThumbnailCache.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"

PaneViewServices PaneViewServices::shared()
{
    const AppContext& app = AppContext::shared();
    PaneViewServices services;
    services.defaults = app.defaults;
    services.notifications = app.notifications;
    services.columns = &ColumnConfiguration::shared();
    services.folderSizes = app.folderSizes;
    services.themes = &ThemeManager::shared();
    services.clock = app.clock;
    services.thumbnails = &ThumbnailCache::shared();
    services.prompter = &WidgetPrompter::shared();
    // Asked while the window is set up, which starts the helper's check.
    services.adminMode = &AdminModeManager::shared();
    return services;
}
