#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TransferCancellationToken;

// An optional ability: sizing many folders in one pass.
class BatchTreeSizing
{
public:
    struct TreeSize
    {
        qint64 bytes = 0;
        int files = 0;
        bool operator==(const TreeSize&) const = default;
    };
    // Running totals of the pass: files, bytes; called on any thread.
    using ProgressCallback = std::function<void(int files, qint64 bytes)>;

    virtual ~BatchTreeSizing() = default;
    // Nothing when the fast pass is not available: the caller sizes another way.
    virtual std::optional<QHash<QString, TreeSize>> treeSizes(
        const QStringList& directories, std::shared_ptr<TransferCancellationToken> cancellationToken,
        const ProgressCallback& onProgress) = 0;
};
