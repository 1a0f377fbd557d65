// Runs a shell script through the process runner, hands on every line it
// writes, and waits to be killed: a test kills this process as a crash ends
// the application and looks at what the script started.
//   quillmast-guarded-run SCRIPT
#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/process/ProcessRunner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
        return 2;
    }
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), QString::fromLocal8Bit(argv[1])};
    request.onOutput = [](const QByteArray& piece) {
        std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout);
        std::fflush(stdout);
    };
    ProcessRunner::run(request);
    return 0;
}
