#pragma once

#include <QString>

namespace bench {

// The folder of small files that listing benchmarks read: $QM_BENCH_DIR,
// else /tmp/qm-bench-listing-100k.
QString listingFolderPath();
// How many files it holds: $QM_BENCH_FILES, else 100,000.
int listingFileCount();

// Creates the folder with count small files unless a complete creation
// marked it already; answers false with a message on stderr when it cannot.
bool ensureListingFolder(const QString& path, int count = listingFileCount());

}  // namespace bench
