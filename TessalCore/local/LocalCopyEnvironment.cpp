/*
 * Wires the local copy to the application's own services; the wait and the step hook stay empty.
 */
#include "TessalCore/local/LocalCopyEnvironment.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/DiagnosticLog.h"

LocalCopyEnvironment LocalCopyEnvironment::shared()
{
    return {&UserDefaults::standard(), &DiagnosticLog::shared(), &Clock::system(), {}, {}};
}
