// Feeds arbitrary bytes, as a damaged operation log, to its reader. A log it
// reads writes back to text that reads as the same entries, with no count
// or size below zero; one it refuses is set aside whole, and the log starts
// empty.

#include "Quillmast/model/activity/OperationHistoryManager.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The first seed comes from the encoder itself, so it follows the format the log is written in;
// the others are written by hand to reach values the encoder was not given here.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OperationHistoryEntry copy;
    copy.id = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    copy.operation = QStringLiteral("Copy");
    // The accented letter takes two bytes in UTF-8, and the line feed has to be escaped inside a
    // JSON string.
    copy.source = QStringLiteral("/home/ada/caf\u00e9 \n");
    copy.destination = QStringLiteral("sftp://files.example.org/srv");
    copy.totalFiles = 3;
    copy.processedFiles = 2;
    // Larger than 4294967295, so the count does not fit in 32 bits.
    copy.totalBytes = 5'000'000'000;
    copy.processedBytes = 1024;
    copy.status = QStringLiteral("Failed");
    copy.error = QStringLiteral("Permission denied");
    copy.startTime = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0, 125), Qt::UTC);
    copy.endTime = copy.startTime.addSecs(90);
    // Starts from the copy entry and clears both optional fields, so one seed holds entries with
    // and without a destination and an error.
    OperationHistoryEntry trash = copy;
    trash.id = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
    trash.operation = QStringLiteral("Delete");
    trash.destination.reset();
    trash.error.reset();
    trash.status = QStringLiteral("Completed");
    // In the handwritten entry -1e300 lies far outside a 64-bit integer, while 7.5e18 still fits
    // below its limit of about 9.22e18.
    writeFuzzSeeds(
        {OperationHistoryManager::encode({copy, trash}),
         QByteArrayLiteral(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","operation":"C","source":"s",)"
                           R"("destination":null,"totalFiles":1,"processedFiles":1,"totalBytes":0,)"
                           R"("processedBytes":0,"status":"Completed","error":null,"startTime":-1e300,)"
                           R"("endTime":7.5e18}])"),
         QByteArrayLiteral("[]")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<QList<OperationHistoryEntry>> entries
        = OperationHistoryManager::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Refusing the input is a valid outcome, so only accepted logs are checked further.
    if (!entries)
        return 0;
    for (const OperationHistoryEntry& entry : *entries) {
        if (entry.totalFiles < 0 || entry.processedFiles < 0 || entry.totalBytes < 0
            || entry.processedBytes < 0)
            std::abort();
    }
    // Compares entries rather than bytes, so the input's spacing or key order does not matter. If
    // the reader refuses what the encoder wrote, the empty optional differs from the entries and
    // aborts too.
    const std::optional<QList<OperationHistoryEntry>> again
        = OperationHistoryManager::decode(OperationHistoryManager::encode(*entries));
    if (again != entries)
        std::abort();
    return 0;
}
