#pragma once

#include <QString>

class TessalProvider;

// An optional ability: a provider that shows the inside of one local
// archive file, which the pane returns beside when it leaves.
class ArchiveFileAbility
{
public:
    virtual ~ArchiveFileAbility() = default;
    // The ability of provider, if it has it; the one place that looks.
    static const ArchiveFileAbility* of(const TessalProvider* provider);
    // The archive file's full local path, fixed for the provider's life.
    virtual const QString& archivePath() const = 0;
};
