#pragma once

#include <QString>

#include <functional>
#include <optional>

// Progress of one operation, passed by value to callbacks on any thread.
struct OperationProgress
{
    enum class OperationType { copy, move, delete_, upload, download };

    qint64 bytesCompleted = 0;
    qint64 bytesTotal = 0;
    int filesCompleted = 0;
    int filesTotal = 0;
    QString currentFile;
    OperationType operationType = OperationType::copy;

    // Not clamped: more bytes than the total give more than 1.
    double fractionCompleted() const;
    // Truncated toward zero: 999 of 1000 bytes is 99.
    int percentComplete() const;
    // "1.2 MB / 3 MB (40%)"
    QString formattedProgress() const;

    static QString toRaw(OperationType type);
    static std::optional<OperationType> operationTypeFromRaw(const QString& raw);

    bool operator==(const OperationProgress&) const = default;
};

using ProgressCallback = std::function<void(const OperationProgress&)>;
