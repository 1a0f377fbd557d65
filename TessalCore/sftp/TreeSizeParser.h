#pragma once

#include "TessalCore/core/BatchTreeSizing.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// Adds up the output of the one-pass folder sizing command as it streams
// in: find's "-ls" lines of regular files, "QMTREE_PROBE_OK" once the
// server's find took the options, and "QMTREE_END_<i>" after folder i.
// Lines are folded into sums at once, never kept. Thread-safe.
class TreeSizeParser
{
public:
    static inline const QString kProbeMarker = QStringLiteral("QMTREE_PROBE_OK");
    static inline const QString kEndMarker = QStringLiteral("QMTREE_END_");

    // The one command line that sizes every folder (blanks around each path
    // trimmed): a probe that the server's find takes "-maxdepth" and "-ls",
    // then per folder its files and its end marker. A folder that cannot be
    // read only silences its own find. Nothing for a path with a NUL.
    static std::optional<QString> command(const QStringList& directories);

    // Takes one output line. onProgress gets the running totals after every
    // 64th counted file, outside the lock.
    void consume(const QString& line, const BatchTreeSizing::ProgressCallback& onProgress);
    // Each requested path (in request order) with its totals; nothing
    // without the probe marker or with any folder's end marker missing.
    std::optional<QHash<QString, BatchTreeSizing::TreeSize>> result(const QStringList& paths) const;

private:
    mutable std::mutex m_mutex;
    bool m_probeOK = false;
    BatchTreeSizing::TreeSize m_current;
    QHash<int, BatchTreeSizing::TreeSize> m_finished;
    BatchTreeSizing::TreeSize m_total;
};
