// Copies one local file to a local destination through the transfer engine
// and stops itself (SIGSTOP) when the copy's progress first reaches the
// given fraction, so that a test can kill it there and look at what the
// interruption leaves.
//   quillmast-engine-copy SOURCE DESTINATION overwrite|keep FRACTION WORKFOLDER
// WORKFOLDER holds the run's defaults and log. Exits 0 once the copy is
// done, 1 with the error on standard error.
#include "Quillmast/model/transfer/TransferEngine.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SOURCE DESTINATION overwrite|keep FRACTION WORKFOLDER\n", argv[0]);
        return 2;
    }
    const QString source = PathCodec::decode(argv[1]);
    const QString work = PathCodec::decode(argv[5]);
    const double stopAt = std::atof(argv[4]);
    UserDefaults defaults(work + QStringLiteral("/defaults.json"));
    DiagnosticLog log(work + QStringLiteral("/diagnostic.log"), &defaults);
    TransferEngine engine(defaults, log);

    ItemTransferRequest request;
    request.item = FileItem::from(source);
    request.destPath = PathCodec::decode(argv[2]);
    request.sourceProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    request.destProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    request.overwrite = std::strcmp(argv[3], "overwrite") == 0;
    std::atomic<bool> stopped = false;
    request.progress = [&](double fraction, int) {
        if (fraction >= stopAt && !stopped.exchange(true))
            std::raise(SIGSTOP);
    };
    // QCoro::waitFor never returns from a task that throws: caught inside.
    auto outcome = [&]() -> QCoro::Task<std::optional<TessalError>> {
        try {
            co_await engine.performCrossProviderCopy(request);
        } catch (const TessalError& error) {
            co_return error;
        }
        co_return std::nullopt;
    };
    if (const std::optional<TessalError> failure = QCoro::waitFor(outcome())) {
        std::fprintf(stderr, "%s\n", failure->what());
        return 1;
    }
    return 0;
}
