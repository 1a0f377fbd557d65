#include "Quillmast/model/preview/PreviewTextHead.h"

#include "TessalCore/core/PathCodec.h"

#include <QStringDecoder>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::optional<QString> utf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Up to size bytes from the start of the file; nothing when it does not
// open or a read fails.
std::optional<QByteArray> readHead(const QString& path, qint64 size)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, std::size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

}  // namespace

std::optional<QString> PreviewTextHead::decode(const QByteArray& bytes, qint64 limit)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (bytes.size() <= limit)
        return utf8(bytes);
    const QByteArrayView head(bytes.constData(), limit);
    for (qint64 cut = 0; cut <= 3 && cut <= limit; ++cut) {
        if (std::optional<QString> text = utf8(head.first(limit - cut)))
            return *text + truncationNote;
    }
    return std::nullopt;
}

std::optional<QString> PreviewTextHead::read(const QString& path, qint64 limit)
{
    const std::optional<QByteArray> bytes = readHead(path, limit + 1);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes, limit);
}

std::optional<QString> PreviewTextHead::strictUtf8(QByteArrayView bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    return utf8(bytes);
}
