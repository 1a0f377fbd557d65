// Feeds arbitrary bytes as the journal of running work a killed process left.
// Every record read has an id and a pid; once written and read back, records
// stay the same however often that is repeated (the first writing may turn a
// lone surrogate of the input into U+FFFD).

#include "FuzzSeeds.h"
#include "Quillmast/model/activity/WorkRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        "[{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"operation\":\"Copy\",\"source\":\"k1.bin\","
        "\"destination\":\"/dest\",\"started\":\"2026-12-19T15:04:00.000Z\",\"pid\":4242,\"bootId\":\"b\"}]",
        "[{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"pid\":1,\"staging\":\"L2Rlc3QvLnFtLWV4dHJhY3Qt/"
        "w==\"}]",
        "[{\"pid\":-1},{},3,null,\"x\"]",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<WorkRecord>> decoded = WorkRecord::decode(bytes);
    if (!decoded)
        return 0;
    for (const WorkRecord& record : *decoded) {
        if (record.id.isNull() || record.pid <= 0)
            std::abort();
    }
    const std::optional<QList<WorkRecord>> once = WorkRecord::decode(WorkRecord::encode(*decoded));
    const std::optional<QList<WorkRecord>> twice
        = once ? WorkRecord::decode(WorkRecord::encode(*once)) : once;
    if (!once || !twice || *once != *twice || once->size() != decoded->size())
        std::abort();
    return 0;
}
