#include "tests/support/TestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    test::usePrivateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return test::runAllTests(argc, argv);
}
