#include "Quillmast/ui/pane/PaneViewServices.h"

#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/ui/paneview/ThumbnailCache.h"
#include "Quillmast/ui/theme/ThemeManager.h"

PaneViewServices PaneViewServices::shared()
{
    PaneViewServices services;
    services.app = AppContext::shared();
    services.columns = &ColumnConfiguration::shared();
    services.themes = &ThemeManager::shared();
    services.thumbnails = &ThumbnailCache::shared();
    // Asked while the window is set up, which starts the helper's check.
    services.adminMode = &AdminModeManager::shared();
    return services;
}
