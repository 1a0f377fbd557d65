/*
 * A private directory is made on construction, gives out the real paths of files inside it, and is
 * removed on destruction unless keep() was called.
 */
#include "TessalCore/archive/MemberFolder.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"

#include <QUuid>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

MemberFolder::MemberFolder(const QString& prefix)
    : m_path(AppPaths::tempRoot() + QLatin1Char('/') + prefix
             + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (::mkdir(PathCodec::encode(m_path).constData(), 0700) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, m_path));
}

MemberFolder::~MemberFolder()
{
    if (!m_kept)
        TreeRemover::removeQuietly(m_path);
}

std::optional<QString> MemberFolder::file(const QString& relative) const
{
    char folder[PATH_MAX];
    char member[PATH_MAX];
    const QByteArray memberPath = PathCodec::encode(m_path + QLatin1Char('/') + relative);
    // Both sides are resolved, since the temporary root may itself lie behind a link and the two
    // paths would then not match. A missing file already fails here.
    if (!::realpath(PathCodec::encode(m_path).constData(), folder)
        || !::realpath(memberPath.constData(), member))
        return std::nullopt;
    // The closing slash keeps out neighbours: "/tmp/m1" is a prefix of "/tmp/m10/x", but
    // "/tmp/m1/" is not.
    const QByteArray inside = QByteArray(folder) + '/';
    struct stat status;
    if (!QByteArray(member).startsWith(inside) || ::stat(member, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return PathCodec::decode(member);
}
