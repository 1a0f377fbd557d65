// Feeds arbitrary bytes to the reader of the records kept beside remote-edit
// copies; whatever it accepts must write back to the same record, and a
// name it accepts must stay inside the copy's folder.

#include "Quillmast/model/opening/RemoteEditRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<RemoteEditRecord> record = RemoteEditRecord::fromJson(bytes);
    if (!record)
        return 0;
    if (record->name.contains(QLatin1Char('/')) || record->name == QLatin1String(".."))
        std::abort();
    if (RemoteEditRecord::fromJson(record->toJson()) != record)
        std::abort();
    return 0;
}
