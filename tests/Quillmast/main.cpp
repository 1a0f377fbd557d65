/*
 * Runs all the tests under a private home, set up before the application object exists, and
 * settles both pools before returning the result.
 */
#include "tests/support/TestMain.h"

#include "Quillmast/model/preview/PreviewPool.h"
#include "TessalCore/runtime/IoPool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    test::usePrivateHome();
    QCoreApplication app(argc, argv);
    const int result = test::runAllTests(argc, argv);
    settleIoPoolBeforeExit(result, std::chrono::seconds(30));
    settlePreviewPoolBeforeExit(result, std::chrono::seconds(30));
    return result;
}
