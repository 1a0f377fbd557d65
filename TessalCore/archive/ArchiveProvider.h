#pragma once

#include "TessalCore/core/UnavailableProvider.h"

// A read-only view of one local archive file as a file system. Not available
// yet: every operation fails with providerNotAvailable.
class ArchiveProvider : public UnavailableProvider
{
public:
    // The archive file's full local path, fixed for the provider's life.
    const QString& archivePath() const { return m_archivePath; }

protected:
    ArchiveProvider(QString providerID, QString displayName, QString archivePath);

private:
    const QString m_archivePath;
};
