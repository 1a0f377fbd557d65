#pragma once

#include <QString>

// A file or folder on its way between two providers that cannot pass it
// directly: "<UUID>_<name>" in the staging folder on disk
// (AppPaths::stagingDir), removed with whatever it holds when this goes,
// after success and failure alike. Nothing is created here.
class StagingItem
{
public:
    // Throws TessalError when the staging folder cannot be had or the
    // name leaves nothing usable.
    explicit StagingItem(const QString& name);
    ~StagingItem();
    StagingItem(const StagingItem&) = delete;
    StagingItem& operator=(const StagingItem&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};
