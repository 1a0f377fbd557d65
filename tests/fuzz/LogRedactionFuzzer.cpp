// Feeds arbitrary bytes, read as a diagnostic log is, through the redaction
// that runs before an upload; the sanitizers turn any bad read, overflow or
// runaway into a crash.

#include "Quillmast/model/diagnostics/LogRedaction.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    LogRedaction::redactPaths(LogRedaction::anonymize(text, QStringLiteral("/home/fuzz")));
    return 0;
}
