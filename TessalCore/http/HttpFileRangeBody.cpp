/*
 * Serves part of a local file either straight from its descriptor or, after load, from memory
 * together with a hash made on the way. Both go through read, which moves m_position; pread takes
 * an explicit offset, so resetting that position is all a restart needs. load and sha256Hex use
 * the same position and leave it at 0, so neither may run in the middle of a send.
 */
#include "TessalCore/http/HttpFileRangeBody.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"

#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

[[noreturn]] void throwReadFailure(const QString& path, int error)
{
    throw PlatformException(PlatformError::fromErrno(error, path));
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext sha256Context()
{
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    return context;
}

// Finishing ends the digest, so this is called once for each context.
QByteArray finalHex(EVP_MD_CTX* context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

}  // namespace

HttpFileRangeBody::HttpFileRangeBody(const QString& path, qint64 offset, qint64 length)
    : m_path(path)
    , m_offset(offset)
{
    struct stat info;
    m_fd = RegularFileReader::open(path, info).release();
    // For a file of 1000 bytes, offset 900 and length 300 give 100; offset 1200 gives 0, an empty
    // body. length must not be negative, since clamp needs its bounds in order.
    m_length = std::clamp<qint64>(qint64(info.st_size) - offset, 0, length);
}

HttpFileRangeBody::~HttpFileRangeBody()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HttpFileRangeBody::load()
{
    QByteArray storage;
    load(storage);
}

void HttpFileRangeBody::load(QByteArray& storage)
{
    // Each piece is hashed while it is still in the cache, not in a second
    // pass over the whole range.
    constexpr qint64 kPieceBytes = 1024 * 1024;
    const DigestContext context = sha256Context();
    // Bytes that another holder shares stay as they are; starting from an empty array also spares
    // resize a copy of them.
    if (!storage.isDetached())
        storage = QByteArray();
    storage.resize(m_length);
    restart();
    for (qint64 start = 0; start < m_length;) {
        const qint64 end = std::min(m_length, start + kPieceBytes);
        // read may return less than asked, so the piece is filled before it is hashed. It cannot
        // return 0 here, because an early end of file throws, so the loop always moves on.
        for (qint64 done = start; done < end;)
            done += read(storage.data() + done, end - done);
        EVP_DigestUpdate(context.get(), storage.constData() + start, size_t(end - start));
        start = end;
    }
    m_loadedHash = finalHex(context.get());
    // Shared only after the last write: any earlier, storage.data() would have to detach and copy
    // the bytes.
    m_loaded = storage;
    // From here on read serves memory, so the descriptor can go. The -1 left in m_fd keeps the
    // destructor from closing it again.
    m_isLoaded = true;
    restart();
    ::close(std::exchange(m_fd, -1));
}

qint64 HttpFileRangeBody::read(char* data, qint64 maxSize)
{
    const qint64 wanted = std::min(maxSize, m_length - m_position);
    if (wanted <= 0)
        return 0;
    if (m_isLoaded) {
        std::memcpy(data, m_loaded.constData() + m_position, size_t(wanted));
        m_position += wanted;
        return wanted;
    }
    ssize_t got;
    do
        got = ::pread(m_fd, data, size_t(wanted), off_t(m_offset + m_position));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throwReadFailure(m_path, errno);
    // A file cut short while it is sent cannot fill the length announced.
    if (got == 0)
        throwReadFailure(m_path, EIO);
    m_position += got;
    return got;
}

QByteArray HttpFileRangeBody::sha256Hex()
{
    if (m_isLoaded)
        return m_loadedHash;
    const DigestContext context = sha256Context();
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    // The hash must cover the whole range wherever reading stood; the second restart lets a send
    // begin at the first byte.
    restart();
    for (qint64 got; (got = read(buffer.data(), buffer.size())) > 0;)
        EVP_DigestUpdate(context.get(), buffer.constData(), size_t(got));
    restart();
    return finalHex(context.get());
}
