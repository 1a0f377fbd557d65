/*
 * Puts one secret into a freshly created file and passes on only the file's path. The constructor
 * writes the whole content or throws, environment() and removalOptions() hand the path to the
 * process to be run, and remove(), which the destructor also calls, deletes the file.
 */
#include "TessalCore/sftp/AskpassFile.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/sftp/SSHQuoting.h"

#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

const QString AskpassFile::prefix = QStringLiteral("qm_askpass_");

AskpassFile::AskpassFile(const QString& tempFolder, const QString& secret, const QString& target,
                         const QStringList& keyPaths, const QStringList& jumpKeyPaths)
    : m_path(tempFolder + QLatin1Char('/') + prefix
             + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
    // NUL separates the fields. With one key path "a" and one jump key path "b" the content is
    // secret, NUL, target, NUL, "a", NUL, NUL, "b": the empty field marks where the jump keys
    // begin.
    QByteArray content = secret.toUtf8() + '\0' + target.toUtf8();
    for (const QString& key : keyPaths)
        content += '\0' + PathCodec::encode(key);
    if (!jumpKeyPaths.isEmpty())
        content += '\0';
    for (const QString& key : jumpKeyPaths)
        content += '\0' + PathCodec::encode(key);
    const QByteArray encoded = PathCodec::encode(m_path);
    // O_EXCL makes the open fail if the path already exists, so the secret never goes into a file
    // somebody else created. The mode is given at creation, which leaves no moment with wider
    // permissions.
    FileDescriptor fd(
        ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isValid())
        throw TessalError::unknown(PlatformError::fromErrno(errno, m_path));
    qsizetype offset = 0;
    while (offset < content.size()) {
        const ssize_t wrote
            = ::write(fd.get(), content.constData() + offset, size_t(content.size() - offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // The error is saved first because unlink() may overwrite errno. The unlink has to
            // happen here: a constructor that throws gets no destructor call, so a partly written
            // secret would stay on disk.
            const int error = wrote < 0 ? errno : EIO;
            ::unlink(encoded.constData());
            throw TessalError::unknown(PlatformError::fromErrno(error, m_path));
        }
        offset += wrote;
    }
}

AskpassFile::~AskpassFile()
{
    remove();
}

void AskpassFile::remove()
{
    if (m_removed)
        return;
    m_removed = true;
    ::unlink(PathCodec::encode(m_path).constData());
}

QList<QPair<QString, QString>> AskpassFile::environment(const QString& askpassProgram) const
{
    return {{QStringLiteral("SSH_ASKPASS"), askpassProgram},
            {QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force")},
            {QStringLiteral("QM_ASKPASS_FILE"), m_path}};
}

QStringList AskpassFile::removalOptions() const
{
    // ssh expands "%" tokens in the command and hands it to the user's shell.
    const QString quoted = SSHQuoting::forShell(m_path).replace(QLatin1Char('%'), QStringLiteral("%%"));
    return {QStringLiteral("-o"), QStringLiteral("PermitLocalCommand=yes"), QStringLiteral("-o"),
            QStringLiteral("LocalCommand=rm -f -- ") + quoted};
}
