// Feeds arbitrary bytes to the reader of ".trashinfo" records, as found on
// a volume's Trash. The place it would put an item back must be absolute,
// hold no NUL and take no ".." step; what it reads must survive being
// written again.

#include "TessalCore/trash/TrashInfo.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace trash_info_fuzzer {

const QString topDir = QStringLiteral("/media/usb");

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {QByteArrayLiteral("[Trash Info]\nPath=/home/ada/Documents/report%20final.odt\n"
                           "DeletionDate=2026-12-17T10:42:07\n"),
         QByteArrayLiteral(
             "[Trash Info]\nPath=photos/caf%C3%A9%FF%0Aline.jpg\nDeletionDate=2026-01-02T03:04:05\n"),
         QByteArrayLiteral(
             "[Desktop Entry]\nPath=/elsewhere\n[Trash Info]\r\n  DeletionDate=bad\nPath=a/%2e%2e/b\n")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<TrashInfo> info = TrashInfo::parse(content, topDir);
    if (!info)
        return 0;
    const QString& path = info->originalPath;
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))
        || path.split(QLatin1Char('/')).contains(QLatin1String("..")))
        std::abort();
    const std::optional<TrashInfo> again = TrashInfo::parse(TrashInfo::format(path, QDateTime()), topDir);
    if (!again || again->originalPath != path)
        std::abort();
    return 0;
}

}  // namespace trash_info_fuzzer
