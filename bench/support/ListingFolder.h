#pragma once

#include <QString>

namespace bench {

// The folder of 100,000 small files that listing benchmarks read:
// $QM_BENCH_DIR, else /tmp/qm-bench-listing-100k.
QString listingFolderPath();

// Creates the folder with its files unless it already holds them; answers
// false with a message on stderr when it cannot.
bool ensureListingFolder(const QString& path);

}  // namespace bench
