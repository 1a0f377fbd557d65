#include "tests/support/TestMain.h"
#include "tests/support/X11Display.h"

#include "Quillmast/model/preview/PreviewPool.h"
#include "TessalCore/runtime/IoPool.h"

#include <QApplication>

int main(int argc, char** argv)
{
    test::usePrivateHome();
    // The X11 tests run on the private X server; every other test, and an
    // X11 test whose server could not start (it then skips or fails), offscreen.
    if (!test::X11Display::useForThisRun())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = test::runAllTests(argc, argv);
    settleIoPoolBeforeExit(result, std::chrono::seconds(30));
    settlePreviewPoolBeforeExit(result, std::chrono::seconds(30));
    return result;
}
