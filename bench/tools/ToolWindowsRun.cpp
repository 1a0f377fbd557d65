// One disk-usage scan or a run of process samples, timed from inside and
// printed in nanoseconds for compare-du.sh and compare-ps.sh:
//   quillmast-tool-windows du <folder>     the analyzer's scan of the folder
//   quillmast-tool-windows ps <samples>    that many samples after a first one

#include "Quillmast/model/diskusage/DiskUsageScan.h"
#include "Quillmast/model/processes/ProcessSampler.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

using SteadyClock = std::chrono::steady_clock;

long long since(SteadyClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s du <folder> | ps <samples>\n", argv[0]);
        return 2;
    }
    if (args.at(1) == QStringLiteral("du")) {
        std::atomic_bool cancelled{false};
        const SteadyClock::time_point start = SteadyClock::now();
        const auto result = DiskUsageScan(args.at(2), false, cancelled).run();
        const long long took = since(start);
        if (!result) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(2)));
            return 1;
        }
        std::printf("%lld\n", took);
        return 0;
    }
    ProcessSampler sampler;
    sampler.sample();
    const int samples = args.at(2).toInt();
    const SteadyClock::time_point start = SteadyClock::now();
    for (int i = 0; i < samples; ++i)
        sampler.sample();
    std::printf("%lld\n", since(start));
    return 0;
}
