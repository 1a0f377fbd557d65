// Replaces an existing destination by copying or moving onto it, and stops
// itself (SIGSTOP) at every step of the replace and at the first progress
// report of a copy, so that a test can kill it at each point and look at
// what an interruption leaves.
//   quillmast-replace-step cp|mv SOURCE DESTINATION
// Exits 0 once the replace is done, 1 with the error on standard error.
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalCopier.h"
#include "TessalCore/local/LocalMover.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "cp") != 0 && std::strcmp(argv[1], "mv") != 0)) {
        std::fprintf(stderr, "usage: %s cp|mv SOURCE DESTINATION\n", argv[0]);
        return 2;
    }
    LocalCopyEnvironment environment;
    environment.replaceStep = [](ReplaceStep) { std::raise(SIGSTOP); };
    // The copy's streams may report from several threads; one stop mid-copy is enough.
    std::atomic<bool> stoppedMidCopy = false;
    const ProgressCallback progress = [&](const OperationProgress&) {
        if (!stoppedMidCopy.exchange(true))
            std::raise(SIGSTOP);
    };
    const QString source = PathCodec::decode(argv[2]);
    const QString destination = PathCodec::decode(argv[3]);
    try {
        if (std::strcmp(argv[1], "cp") == 0)
            LocalCopier(environment).cp(source, destination, true, progress);
        else
            LocalMover(environment).mv(source, destination, true, progress);
    } catch (const TessalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
