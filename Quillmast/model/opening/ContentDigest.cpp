/*
 * Computes a SHA-256 with OpenSSL's EVP interface. The constructor starts the digest, add feeds it
 * any number of pieces, and finish closes it, so finish comes last. ofFile runs that sequence over
 * a file's content, reusing one buffer.
 */
#include "Quillmast/model/opening/ContentDigest.h"

#include "TessalCore/core/ByteStream.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"

#include <openssl/evp.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// Owns the OpenSSL context and frees it with the object, which keeps OpenSSL's types out of the
// header.
struct ContentDigest::State
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

ContentDigest::ContentDigest()
    : m_state(std::make_unique<State>())
{
    EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr);
}

ContentDigest::~ContentDigest() = default;
// A moved-from digest has no state left and must not be given pieces or finished.
ContentDigest::ContentDigest(ContentDigest&&) noexcept = default;
ContentDigest& ContentDigest::operator=(ContentDigest&&) noexcept = default;

void ContentDigest::add(const QByteArray& piece)
{
    EVP_DigestUpdate(m_state->context, piece.constData(), std::size_t(piece.size()));
}

QByteArray ContentDigest::finish()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, reinterpret_cast<unsigned char*>(digest.data()), &length);
    // The buffer has room for the largest digest OpenSSL makes; SHA-256 fills 32 bytes of it.
    digest.resize(length);
    return digest;
}

QByteArray ContentDigest::ofFile(const QString& path)
{
    const int fd = open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw TessalError::unknown(PlatformError::fromErrno(errno, path));
    ContentDigest digest;
    QByteArray piece(ByteStream::chunkBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = read(fd, piece.data(), std::size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, because close may overwrite errno.
            const int failure = errno;
            close(fd);
            throw TessalError::unknown(PlatformError::fromErrno(failure, path));
        }
        if (got == 0)
            break;
        // Wraps the bytes without copying them, which holds because add is done with them before
        // the next read refills the buffer.
        digest.add(QByteArray::fromRawData(piece.constData(), got));
    }
    close(fd);
    return digest.finish();
}
