#pragma once

// The answer of the conflict dialog. Each answer but cancel comes as a
// pair: the single form holds for this conflict only, the "All" form right
// after it for every later conflict of the same operation too.
enum class ConflictResolution {
    overwrite,
    overwriteAll,
    skip,
    skipAll,
    rename,
    renameAll,
    overwriteIfNewer,
    overwriteIfNewerAll,
    merge,
    mergeAll,
    cancel,
};
