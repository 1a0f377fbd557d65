#include "TessalCore/local/LocalCopyEnvironment.h"

#include "TessalCore/core/Clock.h"
#include "TessalCore/core/DiagnosticLog.h"
#include "TessalCore/platform/UserDefaults.h"

LocalCopyEnvironment LocalCopyEnvironment::shared()
{
    return {&UserDefaults::standard(), &DiagnosticLog::shared(), &Clock::system(), {}, {}};
}
