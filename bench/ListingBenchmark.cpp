// Drains the local provider's listings over a folder of 100,000 small files
// ($QM_BENCH_DIR, else /tmp/qm-bench-listing-100k, created when missing).
// compare-listing.sh sets the same listing beside find in one run.
#include "TessalCore/local/LocalProvider.h"
#include "bench/support/ListingFolder.h"

#include <benchmark/benchmark.h>

namespace {

// Reads one listing to its end in each iteration. The list argument opens the stream, so the three
// benchmarks differ only in the provider call they pass in.
template <typename List> void drain(benchmark::State& state, List list)
{
    const QString folder = bench::listingFolderPath();
    if (!bench::ensureListingFolder(folder)) {
        state.SkipWithError("cannot create the listing folder");
        return;
    }
    // Made before the loop, as the folder is, so that neither is timed.
    LocalProvider provider(QStringLiteral("/"));
    size_t items = 0;
    for (auto _ : state) {
        auto stream = list(provider, folder);
        // Starts again in each iteration, so that after the loop it holds the count of one
        // listing; 3 iterations over 100,000 files report 300,000 items processed.
        items = 0;
        // An empty batch means the end of the stream.
        for (auto batch = stream.nextBatch(4096); !batch.empty(); batch = stream.nextBatch(4096))
            items += batch.size();
    }
    state.counters["items"] = double(items);
    state.SetItemsProcessed(state.iterations() * int64_t(items));
}

void BM_LocalLs(benchmark::State& state)
{
    drain(state, [](LocalProvider& provider, const QString& folder) { return provider.ls(folder, true); });
}

void BM_LocalLsFast(benchmark::State& state)
{
    drain(state,
          [](LocalProvider& provider, const QString& folder) { return provider.lsFast(folder, true); });
}

void BM_LocalLsRecursive(benchmark::State& state)
{
    drain(state, [](LocalProvider& provider, const QString& folder) {
        return provider.lsRecursive(folder, true, true, 0);
    });
}

}  // namespace

// Wall-clock time is measured, since the CPU time of this thread would leave out waiting and work
// done on other threads.
BENCHMARK(BM_LocalLs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocalLsFast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocalLsRecursive)->Unit(benchmark::kMillisecond)->UseRealTime();
