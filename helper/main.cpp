/*
 * Runs the command line without the program name, prints both of its outputs and exits with its
 * code.
 */
#include "helper/lib/HelperCommandLine.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto result = HelperCommandLine::run(app.arguments().mid(1));
    std::fputs(result.output.toLocal8Bit().constData(), stdout);
    std::fputs(result.errorOutput.toLocal8Bit().constData(), stderr);
    return result.exitCode;
}
