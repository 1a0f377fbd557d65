// Feeds arbitrary clipboard contents, as another program could leave them,
// to the clipboard codec: the first byte says which of the four types are
// present, the rest holds their bytes in turn, split at each 0x1e byte. A
// path it takes must be absolute (for local files) and hold no NUL, and
// what it reads must read back the same once written again.

#include "Quillmast/model/clipboard/ClipboardCodec.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace clipboard_codec_fuzzer {

const QStringList types{ClipboardCodec::uriListType, ClipboardCodec::gnomeCopiedFilesType,
                        ClipboardCodec::kdeCutSelectionType, ClipboardCodec::providerItemsType};

QByteArray seed(const ClipboardFormats& formats)
{
    QByteArray bytes(1, '\0');
    QList<QByteArray> parts;
    for (qsizetype i = 0; i < types.size(); ++i) {
        if (formats.data.contains(types.at(i))) {
            bytes[0] = char(bytes.at(0) | (1 << i));
            parts.append(formats.data.value(types.at(i)));
        }
    }
    return bytes + parts.join('\x1e');
}

ClipboardFormats formatsOf(const QByteArray& input)
{
    ClipboardFormats formats;
    if (input.isEmpty())
        return formats;
    const QList<QByteArray> parts = input.mid(1).split('\x1e');
    qsizetype next = 0;
    for (qsizetype i = 0; i < types.size() && next < parts.size(); ++i) {
        if (input.at(0) & (1 << i))
            formats.data.insert(types.at(i), parts.at(next++));
    }
    return formats;
}

bool holdsNul(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.contains(QChar(0)))
            return true;
    }
    return false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ClipboardFormats fromNautilus;
    fromNautilus.data.insert(ClipboardCodec::gnomeCopiedFilesType,
                             "cut\nfile:///home/ada/a%20b.txt\nfile://localhost/tmp/caf%C3%A9%FF");
    ClipboardFormats fromDolphin;
    fromDolphin.data.insert(ClipboardCodec::uriListType,
                            "# comment\r\nfile:///home/ada/x%23y?q=1#frag\r\n"
                            "https://example.org/a\r\nfile://otherhost/etc\r\n");
    fromDolphin.data.insert(ClipboardCodec::kdeCutSelectionType, "1");
    writeFuzzSeeds(
        {seed(ClipboardCodec::encodeLocal({QStringLiteral("/home/ada/report.odt")}, false)),
         seed(fromNautilus), seed(fromDolphin),
         seed(ClipboardCodec::encodeProviderItems(
             {QStringLiteral("sftp-1"), {QStringLiteral("/srv/a\nb"), QStringLiteral("/srv/%")}}, true))});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ClipboardContent content
        = ClipboardCodec::decode(formatsOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    if (holdsNul(content.localPaths) || holdsNul(content.providerItems.paths))
        std::abort();
    for (const QString& path : content.localPaths) {
        if (!path.startsWith(QLatin1Char('/')))
            std::abort();
    }
    if (!content.providerItems.paths.isEmpty()) {
        if (!content.localPaths.isEmpty()
            || ClipboardCodec::decode(
                   ClipboardCodec::encodeProviderItems(content.providerItems, content.isCut))
                != content)
            std::abort();
    } else if (ClipboardCodec::decode(ClipboardCodec::encodeLocal(content.localPaths, content.isCut))
               != content) {
        std::abort();
    }
    return 0;
}

}  // namespace clipboard_codec_fuzzer
