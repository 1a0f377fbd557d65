/*
 * Computes file digests, adds up the size of a folder tree and gathers a file's metadata with
 * direct POSIX calls, returning plain Qt values. The public functions keep no state between calls;
 * the helpers above them turn names, dates and exiftool's tags into the keys and values a caller
 * sees. A failure on the path the caller named throws, whereas trouble further in, such as an
 * unreadable subfolder or an exiftool that does not run, only leaves something out. For metadata,
 * control goes from statx through the extended attribute to exiftool, whose JSON comes back
 * through imageProperties and is merged into the same map.
 */
#include "Quillmast/model/plugins/PluginNative.h"

#include "Quillmast/model/plugins/PluginFileError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QStringList>

#include <openssl/evp.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <memory>

namespace PluginNative {

namespace {

constexpr qsizetype kChunk = 4194304;
constexpr auto kExifToolLimit = std::chrono::seconds(10);

// A path that ends in a slash has nothing behind it, so "/" and "/a/b/" come back whole and an
// error message still names something.
QString lastComponent(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.isEmpty() ? path : name;
}

// Names are matched exactly, so "SHA1" in capitals falls through to SHA-256 just as "sha256"
// itself does.
const EVP_MD* digestNamed(const QString& algorithm)
{
    if (algorithm == QLatin1String("sha1"))
        return EVP_sha1();
    if (algorithm == QLatin1String("md5"))
        return EVP_md5();
    if (algorithm == QLatin1String("sha384"))
        return EVP_sha384();
    if (algorithm == QLatin1String("sha512"))
        return EVP_sha512();
    return EVP_sha256();
}

// Owns one descriptor and closes it on scope exit, which covers the throws in hash's read loop. A
// negative value from a failed open is held but not closed. Copying is deleted because two owners
// would close the same number twice.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Expects both sides lower-cased. The slash added to root keeps "/data/ab" from counting as inside
// "/data/a"; a root that already ends in one, such as "/", is used as it is.
bool isInside(const QString& lower, const QString& root)
{
    return lower == root || lower.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// Whole seconds in UTC: 0 gives "1970-01-01T00:00:00Z".
QString isoDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// exiftool's groups to the prefixes a desktop image reader would give.
std::optional<QString> imageKey(const QString& exifKey)
{
    const qsizetype colon = exifKey.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString group = exifKey.left(colon);
    QString tag = exifKey.mid(colon + 1);
    if (group == QLatin1String("IFD0"))
        return QStringLiteral("TIFF.") + tag;
    if (group == QLatin1String("ExifIFD"))
        return QStringLiteral("Exif.") + tag;
    if (group == QLatin1String("GPS")) {
        // The group already says GPS, so "GPS:GPSLatitude" becomes "GPS.Latitude" and not
        // "GPS.GPSLatitude". The size test keeps a tag that is just "GPS" from ending up empty.
        if (tag.startsWith(QLatin1String("GPS")) && tag.size() > 3)
            tag = tag.mid(3);
        return QStringLiteral("GPS.") + tag;
    }
    if (group == QLatin1String("IPTC"))
        return QStringLiteral("IPTC.") + tag;
    // Other groups are dropped here, File and PNG among them; colorModel and firstOf read those
    // from the raw tags instead.
    return std::nullopt;
}

// Text, numbers and booleans as they are, arrays of those without the rest;
// anything else has no plain value.
std::optional<QVariant> plainValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray()) {
            // Lists stay one level deep: [1, {}, "a", [2]] gives [1, "a"], because the object has
            // no plain value and the inner array comes back as a list, which the type test
            // rejects.
            if (auto plain = plainValue(element); plain && plain->typeId() != QMetaType::QVariantList)
                list.append(*plain);
        }
        // With nothing usable inside, the caller omits the key instead of storing an empty list.
        if (list.isEmpty())
            return std::nullopt;
        return list;
    }
    default:
        return std::nullopt;
    }
}

// The component count decides first and PNG's colour type is only the fallback. An empty string
// means neither tag was numeric, and imageProperties then leaves the colour model out.
QString colorModel(const QJsonObject& tags)
{
    const QJsonValue components = tags.value(QStringLiteral("File:ColorComponents"));
    if (components.isDouble()) {
        switch (components.toInt()) {
        case 1:
            return QStringLiteral("Gray");
        case 4:
            return QStringLiteral("CMYK");
        default:
            return QStringLiteral("RGB");
        }
    }
    const QJsonValue pngType = tags.value(QStringLiteral("PNG:ColorType"));
    // 0 and 4 are PNG's greyscale types, without and with alpha; the other types, palette images
    // included, are reported as RGB.
    if (pngType.isDouble())
        return (pngType.toInt() == 0 || pngType.toInt() == 4) ? QStringLiteral("Gray") : QStringLiteral("RGB");
    return {};
}

// Prefers the File group's value and otherwise takes the first group that has the tag. The colon
// belongs to the suffix, so "ExifIFD:ExifImageWidth" does not pass for "ImageWidth". Without a
// match the result is a null value, which fails the callers' isDouble tests.
QJsonValue firstOf(const QJsonObject& tags, const QString& tag)
{
    const QString suffix = QLatin1Char(':') + tag;
    if (tags.contains(QStringLiteral("File") + suffix))
        return tags.value(QStringLiteral("File") + suffix);
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it.key().endsWith(suffix))
            return it.value();
    }
    return {};
}

// Image properties are an extra: whatever goes wrong with exiftool, result keeps what it already
// held and the caller sees no error.
void addImageProperties(const QString& path, QVariantMap& result)
{
    ProcessRequest request;
    request.program = QStringLiteral("exiftool");
    // -G1 puts the specific group before each tag, which imageKey splits off at the colon. -n asks
    // for numbers in place of descriptive text; the isDouble tests on orientation and colour
    // depend on it.
    request.arguments = {QStringLiteral("-json"), QStringLiteral("-G1"), QStringLiteral("-n"), path};
    request.timeout = kExifToolLimit;
    // 16 MiB.
    request.outputLimit = qsizetype(16) << 20;
    ProcessResult run;
    try {
        run = ProcessRunner::runToEnd(request);
    } catch (const std::exception&) {
        return;
    }
    // A run that was cut short may have left half an answer, so its output is not parsed.
    if (run.stoppedBy != ProcessResult::Stop::none)
        return;
    result.insert(PluginNative::imageProperties(run.standardOutput));
}

}  // namespace

const QStringList& hashAlgorithms()
{
    static const QStringList names{QStringLiteral("sha256"), QStringLiteral("sha1"), QStringLiteral("md5"),
                                   QStringLiteral("sha384"), QStringLiteral("sha512")};
    return names;
}

QString hash(const QString& path, const QString& algorithm)
{
    const QByteArray encoded = PathCodec::encode(path);
    struct stat status {};
    // stat follows links, so a link to a file is hashed by its target's content and a link to a
    // folder is refused like the folder.
    if (::stat(encoded.constData(), &status) != 0 || S_ISDIR(status.st_mode))
        throw PluginFileError(QStringLiteral("Not a file: ") + lastComponent(path));
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        throw PluginFileError(QStringLiteral("Couldn't open ") + lastComponent(path));
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), digestNamed(algorithm), nullptr);
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = ::read(file.get(), chunk.data(), size_t(chunk.size()));
        if (count < 0) {
            // A signal arrived before any data was read; nothing is lost by reading again.
            if (errno == EINTR)
                continue;
            throw PluginFileError::system(errno, path);
        }
        if (count == 0)
            break;
        // Only the first count bytes are fed in. A read may be short, and the rest of the buffer
        // is uninitialised or left from the previous round.
        EVP_DigestUpdate(context.get(), chunk.constData(), size_t(count));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    // The buffer fits the largest digest, so length picks out the real one: SHA-256 fills 32 bytes
    // and gives 64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Walks the tree with a list of pending folders instead of recursion, so deep nesting does not use
// up the call stack. Sizes are st_size, the length of the content and not the blocks on disk, and
// a file with two hard links below path counts twice. The starting folder itself is not in the
// folder count.
QVariantMap diskUsage(const QString& path, const QStringList& skipped)
{
    struct stat status {};
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        throw PluginFileError::system(errno, path);
    qint64 bytes = 0;
    qint64 files = 0;
    qint64 folders = 0;
    if (!S_ISDIR(status.st_mode)) {
        bytes = status.st_size;
        files = 1;
    } else {
        QStringList pending{path};
        bool started = false;
        while (!pending.isEmpty()) {
            const QString folder = pending.takeLast();
            DIR* directory = ::opendir(PathCodec::encode(folder).constData());
            if (!directory) {
                // Only the starting folder's failure is an error. A subfolder that cannot be
                // opened was already counted when its parent was read; just its contents are
                // missing from the totals.
                if (!started)
                    throw PluginFileError(QStringLiteral("Couldn't read ") + lastComponent(path));
                continue;
            }
            started = true;
            while (const dirent* entry = ::readdir(directory)) {
                const QByteArray name(entry->d_name);
                if (name == "." || name == "..")
                    continue;
                // Below "/" no second slash is added, since "//proc" would not match a skipped
                // root "/proc".
                const QString child = (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'))
                    + PathCodec::decode(name);
                const QString lower = child.toLower();
                if (std::any_of(skipped.begin(), skipped.end(), [&](const QString& root) { return isInside(lower, root); }))
                    continue;
                struct stat item {};
                // Looks the entry up by its raw bytes relative to the open folder, without
                // following a link. An entry that vanished since readdir is passed over.
                if (::fstatat(::dirfd(directory), name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(item.st_mode)) {
                    ++folders;
                    pending.append(child);
                } else {
                    ++files;
                    bytes += item.st_size;
                }
            }
            ::closedir(directory);
        }
    }
    return {{QStringLiteral("bytes"), bytes}, {QStringLiteral("files"), files}, {QStringLiteral("folders"), folders}};
}

QVariantMap imageProperties(const QByteArray& exiftoolJson)
{
    QVariantMap result;
    // exiftool answers with an array holding one object for each file, and one path was passed.
    // Malformed JSON yields an empty array and so an empty result.
    const QJsonArray answers = QJsonDocument::fromJson(exiftoolJson).array();
    if (answers.isEmpty())
        return result;
    const QJsonObject tags = answers.first().toObject();
    // exiftool still names the file when it cannot read the image: such a file gives no image properties.
    if (tags.contains(QStringLiteral("ExifTool:Error")))
        return result;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        const auto key = imageKey(it.key());
        if (!key)
            continue;
        if (auto plain = plainValue(it.value()))
            result.insert(*key, *plain);
    }
    const QJsonValue width = firstOf(tags, QStringLiteral("ImageWidth"));
    const QJsonValue height = firstOf(tags, QStringLiteral("ImageHeight"));
    if (width.isDouble())
        result.insert(QStringLiteral("Image.PixelWidth"), width.toDouble());
    if (height.isDouble())
        result.insert(QStringLiteral("Image.PixelHeight"), height.toDouble());
    // The same tag also passes through the loop above, so an orientation of 6 appears both as
    // "TIFF.Orientation" and as "Image.Orientation".
    const QJsonValue orientation = tags.value(QStringLiteral("IFD0:Orientation"));
    if (orientation.isDouble())
        result.insert(QStringLiteral("Image.Orientation"), orientation.toDouble());
    if (const QString model = colorModel(tags); !model.isEmpty())
        result.insert(QStringLiteral("Image.ColorModel"), model);
    return result;
}

// statx follows a link, so size, dates and folder test describe the target while both names come
// from path as given.
QVariantMap metadata(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    struct statx status {};
    if (::statx(AT_FDCWD, encoded.constData(), AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        throw PluginFileError(QStringLiteral("Not found: ") + lastComponent(path));
    const QString name = lastComponent(path);
    QVariantMap result;
    result.insert(QStringLiteral("DisplayName"), PathCodec::displayText(name));
    result.insert(QStringLiteral("FSName"), name);
    result.insert(QStringLiteral("FSSize"), double(status.stx_size));
    const bool folder = S_ISDIR(status.stx_mode);
    result.insert(QStringLiteral("ContentType"),
                  folder ? QStringLiteral("inode/directory") : QMimeDatabase().mimeTypeForFile(path).name());
    result.insert(QStringLiteral("ContentModificationDate"), isoDate(status.stx_mtime.tv_sec));
    // Not every file system records a creation time; the mask says whether this one did, and
    // without it the key is left out instead of showing 1970.
    if (status.stx_mask & STATX_BTIME)
        result.insert(QStringLiteral("ContentCreationDate"), isoDate(status.stx_btime.tv_sec));
    char origin[4096];
    const ssize_t originLength = ::getxattr(encoded.constData(), "user.xdg.origin.url", origin, sizeof origin);
    // Zero or -1 leaves the key out: no such attribute, an empty one, or one longer than the
    // buffer. The value carries no terminating NUL, so its length is passed along.
    if (originLength > 0)
        result.insert(QStringLiteral("WhereFroms"), QVariantList{QString::fromUtf8(origin, originLength)});
    if (!folder)
        addImageProperties(path, result);
    return result;
}

}  // namespace PluginNative
