#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The file work of splitting a local file into numbered parts with a
// SHA-256 manifest, and of joining such parts again. Blocking: run on a
// worker. progress gets the bytes done so far and isCancelled is asked
// between chunks; both are called on the worker. A cancel ends the call
// with TessalError::operationCancelled and leaves nothing of the run.
class SplitCombineIO
{
public:
    using Progress = std::function<void(qint64 bytesDone)>;
    using IsCancelled = std::function<bool()>;

    struct CombineResult
    {
        qint64 parts = 0;
        // True when the manifest's whole-file digest was checked; never false.
        std::optional<bool> verified;
    };

    // 4 MiB: memory stays flat however large the file.
    static constexpr qint64 chunkSize = 4194304;

    // "<baseName>.001", ...; four or more digits from part 1000 on.
    static QString partName(const QString& baseName, qint64 number);
    // The consecutive existing parts of baseName in dir, from .001 up to the
    // first number with nothing there.
    static QStringList partPaths(const QString& baseName, const QString& dir);

    // Cuts sourcePath into parts of partSizeBytes (at least 1) beside it and
    // writes "<name>.sha256" last, then removes the higher-numbered parts of
    // an earlier, longer split. A part or the manifest replaces the file or
    // link at its name, never writing through it. Returns the number of
    // parts. Throws SplitCombineError::cannotOpen, TessalError.
    static qint64 performSplitIO(const QString& sourcePath, qint64 partSizeBytes, const Progress& progress,
                                 const IsCancelled& isCancelled);

    // Joins the parts the manifest lists (else the numbered parts) into a
    // hidden temporary in dir, checking every digest the manifest has, and
    // renames it to outputPath only when all matched and nothing is there.
    // Parts that are no regular file fail with cannotOpen; manifest names
    // that are not one file name fail with missingPart. Throws
    // SplitCombineError, TessalError.
    static CombineResult performCombineIO(const QString& baseName, const QString& dir,
                                          const QString& outputPath, const Progress& progress,
                                          const IsCancelled& isCancelled);
};
