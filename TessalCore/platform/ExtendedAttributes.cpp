/*
 * Turns each request on an item's extended attributes into system calls and their errno answers
 * into a value, an empty result or an exception. Listing first goes through the open folder, if
 * there is one, and falls back to the path where the kernel cannot do that; values are read, set
 * and removed by path. The path and its encoded form are made on first need and then kept. Reads
 * whose size may change in between are repeated a few times, and errors that remain reach the
 * caller through fail().
 */
#include "TessalCore/platform/ExtendedAttributes.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kUserNamespace[] = "user.";
// The array's size counts the terminating zero, so "user." gives 6 - 1 = 5.
constexpr qsizetype kUserNamespaceLength = sizeof(kUserNamespace) - 1;
// A value or name list may change between asking its size and reading it.
constexpr int kReadAttempts = 4;

// Linux 6.13 added listxattrat under one number on these architectures; C
// libraries and headers of the time do not know it yet.
#if !defined(SYS_listxattrat) && (defined(__x86_64__) || defined(__aarch64__) || defined(__riscv))
#define SYS_listxattrat 465
#endif

// Set once a kernel answered that it has no listxattrat.
std::atomic<bool> listxattratMissing{false};

// The names of `entry` in folderFd, links not followed; -1 with ENOSYS
// where the kernel cannot answer that.
ssize_t listNamesAt([[maybe_unused]] int folderFd, [[maybe_unused]] const char* entry,
                    [[maybe_unused]] char* buffer, [[maybe_unused]] size_t size)
{
#ifdef SYS_listxattrat
    // Relaxed order is enough: the flag guards no other data, and a thread that misses it just
    // gets ENOSYS from the kernel itself.
    if (!listxattratMissing.load(std::memory_order_relaxed)) {
        const long length = ::syscall(SYS_listxattrat, folderFd, entry, AT_SYMLINK_NOFOLLOW, buffer, size);
        // Only ENOSYS leads to the fallback. Any other failure, such as ERANGE for a small buffer,
        // is a real answer and goes back with errno untouched.
        if (length >= 0 || errno != ENOSYS)
            return ssize_t(length);
        listxattratMissing.store(true, std::memory_order_relaxed);
    }
#endif
    // Set by hand, since no call was made when the flag was already set, and listNames() decides
    // by errno.
    errno = ENOSYS;
    return -1;
}

QByteArray attributeName(const QString& name)
{
    return kUserNamespace + name.toUtf8();
}

// ENODATA says the item lacks this attribute, ENOTSUP that the file system keeps none; readers and
// remove() treat both as absence.
bool meansNoAttributes(int errorNumber)
{
    return errorNumber == ENODATA || errorNumber == ENOTSUP;
}

// The kernel's list is names laid end to end, each closed by a zero byte. "user.a" and
// "security.b" take 7 + 11 = 18 bytes and give just "a".
QStringList userNames(const char* list, qsizetype length)
{
    QStringList names;
    const char* end = list + length;
    for (const char* entry = list; entry < end;) {
        // Bounded by the rest of the list, so a last name without its zero byte is not read past
        // the end.
        const qsizetype entryLength = qstrnlen(entry, end - entry);
        const QByteArrayView raw(entry, entryLength);
        entry += entryLength + 1;
        if (!raw.startsWith(kUserNamespace) || raw.size() == kUserNamespaceLength)
            continue;
        // Stateless: a name that ends inside a character is undecodable, not shorter.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        // The decoder call is lazy: storing it as a QString does the decoding, and hasError()
        // means something only after that.
        QString name = decoder(raw.sliced(kUserNamespaceLength));
        if (!decoder.hasError())
            names.append(std::move(name));
    }
    return names;
}

}  // namespace

// The encoded path is built from m_path, so m_path must stay declared before m_encodedPath.
ExtendedAttributes::ExtendedAttributes(QString path, Links links)
    : m_path(std::move(path))
    , m_encodedPath(PathCodec::encode(*m_path))
    , m_links(links)
    , m_folderFd(AT_FDCWD)
{
}

ExtendedAttributes::ExtendedAttributes(int folderFd, QByteArray entry, QString path)
    : m_path(std::move(path))
    , m_links(Links::noFollow)
    , m_folderFd(folderFd)
    , m_entry(std::move(entry))
{
}

ExtendedAttributes::ExtendedAttributes(int folderFd, QByteArray entry, PathSource path)
    : m_pathSource(std::move(path))
    , m_links(Links::noFollow)
    , m_folderFd(folderFd)
    , m_entry(std::move(entry))
{
}

const QString& ExtendedAttributes::path() const
{
    // Empty only in objects built with a PathSource; the other constructors fill m_path.
    if (!m_path)
        m_path = m_pathSource();
    return *m_path;
}

const QByteArray& ExtendedAttributes::encodedPath() const
{
    if (!m_encodedPath)
        m_encodedPath = PathCodec::encode(path());
    return *m_encodedPath;
}

ssize_t ExtendedAttributes::listNames(char* buffer, size_t size) const
{
    // Objects made from a folder never follow links, so the fallback below uses llistxattr for
    // them, which matches AT_SYMLINK_NOFOLLOW.
    if (m_folderFd != AT_FDCWD) {
        const ssize_t length = listNamesAt(m_folderFd, m_entry.constData(), buffer, size);
        if (length >= 0 || errno != ENOSYS)
            return length;
    }
    return m_links == Links::follow ? ::listxattr(encodedPath().constData(), buffer, size)
                                    : ::llistxattr(encodedPath().constData(), buffer, size);
}

QStringList ExtendedAttributes::names() const
{
    // Most items have no attributes or a few short ones: one call answers them.
    char small[512];
    const ssize_t firstLength = listNames(small, sizeof small);
    if (firstLength >= 0)
        return userNames(small, firstLength);
    int error = errno;
    // Only ERANGE, a list larger than the buffer, is worth another try. With 700 bytes of names
    // the 512-byte call fails, the size is asked, and a 700-byte buffer is read; if the list grew
    // meanwhile, the size is asked again.
    for (int attempt = 0; attempt < kReadAttempts && error == ERANGE; ++attempt) {
        const ssize_t size = listNames(nullptr, 0);
        if (size < 0) {
            error = errno;
            break;
        }
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t length = listNames(buffer.data(), buffer.size());
        if (length >= 0)
            return userNames(buffer.constData(), length);
        error = errno;
    }
    if (error == ENOTSUP)
        return {};
    fail(error);
}

std::optional<QByteArray> ExtendedAttributes::value(const QString& name) const
{
    const QByteArray attribute = attributeName(name);
    const auto get = [&](void* buffer, size_t size) {
        return m_links == Links::follow
            ? ::getxattr(encodedPath().constData(), attribute.constData(), buffer, size)
            : ::lgetxattr(encodedPath().constData(), attribute.constData(), buffer, size);
    };
    // Starts as ERANGE only to let the loop run its first round.
    int error = ERANGE;
    for (int attempt = 0; attempt < kReadAttempts && error == ERANGE; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            error = errno;
            break;
        }
        // An attribute with an empty value exists, so it gives an empty array and not nothing.
        // Reading with size 0 would only ask for the size again.
        if (size == 0)
            return QByteArray();
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t length = get(buffer.data(), buffer.size());
        if (length >= 0) {
            // The value may have shrunk since its size was asked: 100 bytes announced and 80 read
            // leave 80.
            buffer.truncate(length);
            return buffer;
        }
        error = errno;
    }
    // Also reached when the attribute is removed between the two calls, which then counts as
    // absent.
    if (meansNoAttributes(error))
        return std::nullopt;
    fail(error);
}

void ExtendedAttributes::setValue(const QString& name, const QByteArray& value) const
{
    const QByteArray attribute = attributeName(name);
    // Flags of 0 let the call both create a new attribute and replace an existing one.
    const int result = m_links == Links::follow
        ? ::setxattr(encodedPath().constData(), attribute.constData(), value.constData(), value.size(), 0)
        : ::lsetxattr(encodedPath().constData(), attribute.constData(), value.constData(), value.size(), 0);
    if (result != 0)
        fail(errno);
}

void ExtendedAttributes::remove(const QString& name) const
{
    const QByteArray attribute = attributeName(name);
    const int result = m_links == Links::follow
        ? ::removexattr(encodedPath().constData(), attribute.constData())
        : ::lremovexattr(encodedPath().constData(), attribute.constData());
    if (result == 0 || meansNoAttributes(errno))
        return;
    // Kept before lstat, which may overwrite errno. EPERM on anything but a link is still
    // reported.
    const int removeError = errno;
    // The kernel refuses user attributes on links with EPERM; a link holds
    // none, so there was nothing to remove.
    struct stat status;
    if (removeError == EPERM && m_links == Links::noFollow && ::lstat(encodedPath().constData(), &status) == 0
        && S_ISLNK(status.st_mode))
        return;
    fail(removeError);
}

// The number arrives as an argument because path() may run the path source, which can change
// errno.
void ExtendedAttributes::fail(int errorNumber) const
{
    throw PlatformException(PlatformError::fromErrno(errorNumber, path()));
}
