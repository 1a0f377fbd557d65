/*
 * Turns a folder's path into a record of path, device and inode, and carries that record to JSON
 * text and back. A stat of the path supplies the numbers; a path that leads to no folder, or
 * numbers beyond the stored range, end in an exception. Reading back checks the type and range of
 * the members anew and answers none instead of throwing, because stored bytes need not have been
 * written here.
 */
#include "Quillmast/model/access/FolderIdentity.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <limits>
#include <ostream>
#include <sys/stat.h>

namespace {

const QString pathKey = QStringLiteral("path");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");

// JSON text can hold no lone surrogate, so such a path would not read back.
bool isValidUnicode(const QString& text)
{
    // toUtf8 puts another character in place of a lone surrogate, so the text that comes back
    // differs.
    return QString::fromUtf8(text.toUtf8()) == text;
}

std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The default -1 comes back for a number with a fraction, such as 1.5, and the sign test then
    // refuses it together with real negatives.
    const qint64 number = value.toInteger(-1);
    if (number < 0)
        return std::nullopt;
    return number;
}

// JSON keeps whole numbers only up to the signed 64-bit range.
qint64 storable(unsigned long long number, const QString& path)
{
    // A device or inode of 2^63 would turn negative in the cast, and wholeNumber would refuse it
    // on reading; failing here reports it while the record is being made.
    if (number > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        throw PlatformException(PlatformError::fromErrno(EOVERFLOW, path));
    return static_cast<qint64>(number);
}

}  // namespace

FolderIdentity FolderIdentity::of(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(PathCodec::encode(path).constData(), &info) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, path));
    if (!S_ISDIR(info.st_mode))
        throw PlatformException(PlatformError::fromErrno(ENOTDIR, path));
    return {path, storable(info.st_dev, path), storable(info.st_ino, path)};
}

QByteArray FolderIdentity::bookmarkData() const
{
    const QJsonObject object{{pathKey, path}, {deviceKey, device}, {inodeKey, inode}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FolderIdentity> FolderIdentity::fromBookmarkData(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue path = object.value(pathKey);
    const std::optional<qint64> device = wholeNumber(object.value(deviceKey));
    const std::optional<qint64> inode = wholeNumber(object.value(inodeKey));
    // A missing member arrives as an undefined value, which is neither a string nor a number, so
    // it is refused here without a test of its own.
    if (!path.isString() || !device || !inode)
        return std::nullopt;
    const QString text = path.toString();
    if (!text.startsWith(QLatin1Char('/')) || text.contains(QChar(0)) || !isValidUnicode(text))
        return std::nullopt;
    return FolderIdentity{text, *device, *inode};
}

void PrintTo(const FolderIdentity& identity, std::ostream* os)
{
    *os << "FolderIdentity{\"" << PathCodec::escapedText(identity.path).toStdString() << "\", device "
        << identity.device << ", inode " << identity.inode << "}";
}
