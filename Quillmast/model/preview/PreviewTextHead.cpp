/*
 * Turns bytes into text only when they are valid UTF-8. The file read and the decoding share one
 * limit, and one byte beyond it marks a file that goes on.
 */
#include "Quillmast/model/preview/PreviewTextHead.h"

#include "Quillmast/model/preview/PreviewReads.h"

#include <QStringDecoder>

namespace {

std::optional<QString> utf8(QByteArrayView bytes)
{
    // Stateless makes an unfinished character at the end an error instead of holding it back;
    // decode relies on this to find the cut.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<QString> PreviewTextHead::decode(const QByteArray& bytes, qint64 limit)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (bytes.size() <= limit)
        return utf8(bytes);
    const QByteArrayView head(bytes.constData(), limit);
    // A UTF-8 character has at most four bytes, so up to three may be left of a split one. With
    // two bytes of a three-byte character before the limit, cuts 0 and 1 fail and cut 2 succeeds.
    for (qint64 cut = 0; cut <= 3 && cut <= limit; ++cut) {
        if (std::optional<QString> text = utf8(head.first(limit - cut)))
            return *text + truncationNote;
    }
    return std::nullopt;
}

std::optional<QString> PreviewTextHead::read(const QString& path, qint64 limit)
{
    const PreviewReads::Head head = PreviewReads::head(path, limit + 1);
    if (head.error)
        return std::nullopt;
    return decode(head.bytes, limit);
}

std::optional<QString> PreviewTextHead::strictUtf8(QByteArrayView bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    return utf8(bytes);
}
