/*
 * Creates an empty or filled file under a fresh name and unlinks it in the destructor. The public
 * constructor and inStaging() only choose the folder; the private constructor does the work. A
 * folder that cannot be had reaches it as nothing and becomes permissionDenied there.
 */
#include "TessalCore/sftp/PrivateTempFile.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/AppPaths.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::optional<QString> PrivateTempFile::folder()
{
    try {
        return AppPaths::tempRoot();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PrivateTempFile::PrivateTempFile(const QString& prefix, const QString& subject,
                                 const std::optional<QByteArray>& content)
    : PrivateTempFile(folder(), prefix, subject, content)
{
}

std::unique_ptr<PrivateTempFile> PrivateTempFile::inStaging(const QString& prefix, const QString& subject)
{
    std::optional<QString> root;
    try {
        root = AppPaths::stagingDir();
    } catch (const std::exception&) {
    }
    // make_unique could not reach the private constructor.
    return std::unique_ptr<PrivateTempFile>(new PrivateTempFile(root, prefix, subject, std::nullopt));
}

PrivateTempFile::PrivateTempFile(const std::optional<QString>& root, const QString& prefix,
                                 const QString& subject, const std::optional<QByteArray>& content)
{
    if (!root)
        throw TessalError::permissionDenied(subject);
    const QString path
        = *root + QLatin1Char('/') + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray encoded = PathCodec::encode(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    if (written && content) {
        qsizetype offset = 0;
        // One write may take only part of the data: of 10 bytes, 6 and then 4. EINTR leaves offset
        // where it was and tries again, while a result of 0 ends the loop as a failure instead of
        // repeating forever.
        while (written && offset < content->size()) {
            const ssize_t wrote
                = ::write(fd, content->constData() + offset, size_t(content->size() - offset));
            written = wrote > 0 || (wrote < 0 && errno == EINTR);
            offset += std::max<ssize_t>(wrote, 0);
        }
    }
    if (fd >= 0)
        ::close(fd);
    // No destructor runs when this constructor throws, so a half-written file has to be removed
    // here.
    if (!written) {
        ::unlink(encoded.constData());
        throw TessalError::permissionDenied(subject);
    }
    m_path = path;
}

PrivateTempFile::~PrivateTempFile()
{
    ::unlink(PathCodec::encode(m_path).constData());
}
