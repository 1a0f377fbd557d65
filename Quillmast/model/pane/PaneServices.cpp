/*
 * Fills a PaneServices value with the application's shared instances; the raw pointers do not own
 * them, so copies of the value refer to the same objects.
 */
#include "Quillmast/model/pane/PaneServices.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "TessalCore/core/ProviderRegistry.h"

PaneServices PaneServices::shared()
{
    // The fields not assigned below keep their declared defaults: empty functions and a 150 ms
    // staleRowsDelay.
    PaneServices services;
    services.app = AppContext::shared();
    services.registry = &ProviderRegistry::shared();
    services.group = &PaneGroup::shared();
    services.connections = &KeychainConnectionStore::shared();
    services.git = &GitStatusService::shared();
    services.perFolderSettings = &PerFolderSettingsStore::shared();
    return services;
}
