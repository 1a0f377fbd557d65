#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A file of one operation in the user's private temp folder ("<prefix>"
// and a fresh upper-case UUID), readable by the user only, removed when the
// object goes, whether the operation succeeded or not.
class PrivateTempFile
{
public:
    // Makes the file, with content when given. Throws permissionDenied
    // naming subject (the remote path the file serves) when it cannot.
    PrivateTempFile(const QString& prefix, const QString& subject,
                    const std::optional<QByteArray>& content = std::nullopt);
    ~PrivateTempFile();
    // An empty file in the staging folder on disk (AppPaths::stagingDir),
    // for whole files that would not fit the temp folder's small tmpfs.
    static std::unique_ptr<PrivateTempFile> inStaging(const QString& prefix, const QString& subject);
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    const QString& path() const { return m_path; }

    // The private temp folder, or nothing when it cannot be had.
    static std::optional<QString> folder();

private:
    PrivateTempFile(const std::optional<QString>& root, const QString& prefix, const QString& subject,
                    const std::optional<QByteArray>& content);

    QString m_path;
};
