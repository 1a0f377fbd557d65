#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

// An entry changed between the comparison and the synchronisation that
// would act on it: acting could overwrite the newer change.
class FolderSyncError : public QuillmastError
{
public:
    static FolderSyncError changedSinceComparison(const QString& path) { return FolderSyncError(path); }

    QString subject() const override { return m_path; }
    QString errorDescription() const override
    {
        return QStringLiteral("“") + m_path
            + QStringLiteral("” changed since the comparison. Compare again.");
    }
    const char* what() const noexcept override { return "FolderSyncError"; }

private:
    explicit FolderSyncError(QString path)
        : m_path(std::move(path))
    {
    }

    QString m_path;
};
