/*
 * Maps the file type bits of a mode to a MIME name and looks up that name's description. ofMode
 * serves callers that already have a mode, while of makes its own stat.
 */
#include "Quillmast/model/preview/SpecialFileType.h"

#include "TessalCore/core/PathCodec.h"

#include <QMimeDatabase>

#include <sys/stat.h>

QString SpecialFileType::ofMode(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    return {};
}

QString SpecialFileType::of(const QString& path)
{
    struct stat status;
    // A link whose target is missing fails here too and gives an empty type.
    if (::stat(PathCodec::encode(path).constData(), &status) != 0)
        return {};
    return ofMode(status.st_mode);
}

QString SpecialFileType::kindText(const QString& type)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    // Falls back to the raw type name when the MIME database has no entry or no description for
    // it.
    return mime.isValid() && !mime.comment().isEmpty() ? mime.comment() : type;
}
