#include "tests/support/TestMain.h"

#include "TessalCore/core/IoPool.h"

#include <QApplication>

int main(int argc, char** argv)
{
    test::usePrivateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = test::runAllTests(argc, argv);
    settleIoPoolBeforeExit(result, std::chrono::seconds(30));
    return result;
}
