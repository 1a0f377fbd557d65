#pragma once

#include "TessalCore/sftp/RemoteExtractResult.h"

#include <mutex>

// Collects the result lines of one server-side extraction: "OK<TAB>path"
// and "FAIL<TAB>path<TAB>error". Lines may arrive on any thread; each one
// is counted and reported as one step.
class ExtractAccumulator
{
public:
    // Ignores blank lines and any line that is neither kind; calls
    // onProgress (outside the lock) for each counted one.
    void record(const QString& line, int total, const RemoteExtractProgressCallback& onProgress);

    RemoteExtractResult result() const;
    bool isEmpty() const;

private:
    mutable std::mutex m_mutex;
    RemoteExtractResult m_result;
};
