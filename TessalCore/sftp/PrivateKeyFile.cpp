/*
 * Settles which key path ssh is given. effectivePath() reads the key through repaired(), then
 * hands back the user's own path or writes a corrected copy and keeps its path in m_copyPath.
 * m_resolved and m_copyPath share one mutex and hold the answer until cleanup(), which the
 * destructor also calls, deletes the copy and resets both. The static functions use none of that
 * state: isEncrypted() judges a key by its text, and removeStaleTempFiles() sweeps leftovers of
 * earlier runs out of a folder.
 */
#include "TessalCore/sftp/PrivateKeyFile.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/local/FileDescriptor.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kStaleAfterSeconds = 3600;
// Keys are a few KiB; anything far larger is not a key.
constexpr qint64 kLargestKey = 1024 * 1024;

// An empty file gives an empty array, not nothing. The limit is tested as data arrives, so an
// oversized file is given up early instead of being read to its end.
std::optional<QByteArray> readSmallFile(const QString& path)
{
    FileDescriptor fd(::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid())
        return std::nullopt;
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
        if (bytes.size() > kLargestKey)
            return std::nullopt;
    }
}

// Joins the lines between the armour, decodes them and reads the cipher name, the first field
// after the magic. It is a four-byte big-endian length and then the text: 00 00 00 04 and "none"
// mean no passphrase, 00 00 00 0A and "aes256-ctr" mean one.
bool isEncryptedOpenSSHKey(const QString& text)
{
    QByteArray body;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral("-----")))
            body += line.trimmed().toLatin1();
    }
    const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray& data = *decoded;
    // The 15 counts the terminating NUL, which belongs to the magic, so the length starts at byte
    // 15 and the name at byte 19.
    static const QByteArray magic("openssh-key-v1", 15);
    if (data.size() < 20 || !data.startsWith(magic))
        return false;
    const quint32 length = (quint32(quint8(data[15])) << 24) | (quint32(quint8(data[16])) << 16)
        | (quint32(quint8(data[17])) << 8) | quint32(quint8(data[18]));
    if (length == 0 || qint64(length) > data.size() - 19)
        return false;
    const std::optional<QString> name = decodeStrictUtf8(data.mid(19, length));
    return name && *name != QLatin1String("none");
}

}  // namespace

const QString PrivateKeyFile::copyPrefix = QStringLiteral("qm_key_");

PrivateKeyFile::PrivateKeyFile(QString keyPath)
    : m_keyPath(std::move(keyPath))
{
}

PrivateKeyFile::~PrivateKeyFile()
{
    cleanup();
}

std::optional<QString> PrivateKeyFile::effectivePath(const QString& tempFolder)
{
    if (m_keyPath.isEmpty())
        return std::nullopt;
    // Held through the whole examination, so callers arriving together share one copy.
    std::lock_guard lock(m_mutex);
    if (m_resolved)
        return m_copyPath.isEmpty() ? m_keyPath : m_copyPath;
    // Set before the work, so a failed read or copy is remembered too: later calls get the same
    // answer, whatever tempFolder they pass, until cleanup().
    m_resolved = true;
    const std::optional<Repaired> key = repaired(m_keyPath);
    if (!key || !key->changed)
        return m_keyPath;
    const QString copy = tempFolder + QLatin1Char('/') + copyPrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray encoded = PathCodec::encode(copy);
    // O_EXCL refuses a name that already exists, even as a link. Mode 0600 matters because ssh
    // rejects a private key that others can read.
    FileDescriptor fd(::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.isValid())
        return m_keyPath;
    ssize_t wrote;
    do {
        wrote = ::write(fd.get(), key->bytes.constData(), size_t(key->bytes.size()));
    } while (wrote < 0 && errno == EINTR);
    // A short write counts as a failure, so ssh never gets a truncated key; m_copyPath stays empty
    // and the user's path is the answer.
    if (wrote != key->bytes.size()) {
        ::unlink(encoded.constData());
        return m_keyPath;
    }
    m_copyPath = copy;
    return m_copyPath;
}

void PrivateKeyFile::cleanup()
{
    // A copy's path handed out earlier is no longer valid after this, and the next effectivePath()
    // reads the key again.
    std::lock_guard lock(m_mutex);
    if (!m_copyPath.isEmpty())
        ::unlink(PathCodec::encode(m_copyPath).constData());
    m_copyPath.clear();
    m_resolved = false;
}

bool PrivateKeyFile::isEncrypted(const QString& path)
{
    if (path.isEmpty())
        return false;
    const std::optional<QByteArray> bytes = readSmallFile(path);
    if (!bytes)
        return false;
    const std::optional<QString> decoded = decodeStrictUtf8(*bytes);
    if (!decoded)
        return false;
    const QString& text = *decoded;
    if (text.contains(QStringLiteral("Proc-Type: 4,ENCRYPTED")) || text.contains(QStringLiteral("DEK-Info:")))
        return true;
    if (text.contains(QStringLiteral("BEGIN OPENSSH PRIVATE KEY")))
        return isEncryptedOpenSSHKey(text);
    return false;
}

std::optional<PrivateKeyFile::Repaired> PrivateKeyFile::repaired(const QString& path)
{
    std::optional<QByteArray> bytes = readSmallFile(path);
    if (!bytes)
        return std::nullopt;
    Repaired key{std::move(*bytes), false};
    // Tested before the removal, which would erase the evidence. "A\r\nB" becomes "A\nB\n"; an
    // empty file becomes a single line feed.
    key.changed = key.bytes.contains('\r');
    key.bytes.replace("\r", "");
    if (!key.bytes.endsWith('\n')) {
        key.bytes.append('\n');
        key.changed = true;
    }
    return key;
}

void PrivateKeyFile::removeStaleTempFiles(const QString& folder, const QDateTime& now)
{
    static const QStringList prefixes{copyPrefix, QStringLiteral("qm_askpass_"), QStringLiteral("qm_ssh_"),
                                      QStringLiteral("qm_sftp_"), QStringLiteral("qm_args_")};
    const QByteArray encodedFolder = PathCodec::encode(folder);
    DIR* dir = ::opendir(encodedFolder.constData());
    if (!dir)
        return;
    const qint64 cutOff = now.toSecsSinceEpoch() - kStaleAfterSeconds;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = PathCodec::decode(QByteArray(entry->d_name));
        const bool ours = std::any_of(prefixes.begin(), prefixes.end(),
                                      [&](const QString& prefix) { return name.startsWith(prefix); });
        struct stat info;
        if (!ours || ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // With now at 10000 the cut-off is 6400: an entry from 6400 stays, one from 6399 goes.
        if (info.st_mtim.tv_sec >= cutOff)
            continue;
        // Folders are answer folders of earlier runs: their files go first.
        if (S_ISDIR(info.st_mode)) {
            const int inner = ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // fdopendir() takes over the descriptor, so closedir() closes it; it is closed by hand
            // only when fdopendir() fails.
            if (DIR* innerDir = inner >= 0 ? ::fdopendir(inner) : nullptr) {
                while (const dirent* file = ::readdir(innerDir))
                    ::unlinkat(inner, file->d_name, 0);
                ::closedir(innerDir);
            } else if (inner >= 0) {
                ::close(inner);
            }
            ::unlinkat(dirFd, entry->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}
