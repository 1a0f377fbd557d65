/*
 * Runs the tests with a QCoreApplication alive, after calling usePrivateHome.
 */
#include "tests/support/TestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    test::usePrivateHome();
    QCoreApplication app(argc, argv);
    return test::runAllTests(argc, argv);
}
