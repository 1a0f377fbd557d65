#pragma once

#include <QString>

#include <memory>

class TessalProvider;

// One archive level entered from inside another archive: the way back to
// the outer archive, and the temporary copy the inner one works on.
struct ArchiveFrame
{
    std::shared_ptr<TessalProvider> provider;
    QString returnPath;
    QString selectName;
    QString tempDir;

    // The name every frame's temporary folder starts with.
    static inline const QString tempDirPrefix = QStringLiteral("qm-archive-");

    // A new, empty temporary folder for an inner archive's copy, in the
    // application's temporary root. Throws PlatformException when it cannot be made.
    static QString makeTempDir();
    // Deletes the folder with its contents, but only a folder that lies
    // directly in the temporary root and carries the prefix: a frame names
    // the folder to delete, and anything else there is not ours to remove.
    // Failures are ignored.
    static void removeTempDir(const QString& tempDir);
};
