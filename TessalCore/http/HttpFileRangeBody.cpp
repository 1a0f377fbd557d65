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
    m_length = std::clamp<qint64>(qint64(info.st_size) - offset, 0, length);
}

HttpFileRangeBody::~HttpFileRangeBody()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HttpFileRangeBody::load()
{
    QByteArray bytes(m_length, Qt::Uninitialized);
    restart();
    for (qint64 done = 0; done < m_length;)
        done += read(bytes.data() + done, m_length - done);
    m_loaded = std::move(bytes);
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
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    if (m_isLoaded) {
        EVP_DigestUpdate(context.get(), m_loaded.constData(), size_t(m_loaded.size()));
        return finalHex(context.get());
    }
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    restart();
    for (qint64 got; (got = read(buffer.data(), buffer.size())) > 0;)
        EVP_DigestUpdate(context.get(), buffer.constData(), size_t(got));
    restart();
    return finalHex(context.get());
}
