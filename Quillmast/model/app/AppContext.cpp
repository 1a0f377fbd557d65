/*
 * Builds the process-wide context on the first call and returns the same object afterwards; the
 * static local makes that first call thread-safe.
 */
#include "Quillmast/model/app/AppContext.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/NotificationCenter.h"

const AppContext& AppContext::shared()
{
    // The values must follow the member order of AppContext, because aggregate initialization
    // matches them by position.
    static const AppContext context{&UserDefaults::standard(),  &NotificationCenter::defaultCenter(),
                                    &Clock::system(),           &ActivityManager::shared(),
                                    &FolderSizeCache::shared(), &DiagnosticLog::shared()};
    return context;
}
