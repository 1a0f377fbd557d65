#include "TessalCore/http/HttpFileRangeBody.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"

#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

[[noreturn]] void throwReadFailure(const QString& path, int error)
{
    throw PlatformException(PlatformError::fromErrno(error, path));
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
    ::close(m_fd);
}

qint64 HttpFileRangeBody::read(char* data, qint64 maxSize)
{
    const qint64 wanted = std::min(maxSize, m_length - m_position);
    if (wanted <= 0)
        return 0;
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
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    restart();
    for (qint64 got; (got = read(buffer.data(), buffer.size())) > 0;)
        EVP_DigestUpdate(context.get(), buffer.constData(), size_t(got));
    restart();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}
