// Feeds arbitrary bytes as the JSON body of a Drive v3 answer to its
// reader: a files.list page, whose resources become items below a folder,
// and a single resource with its parents. The reader either refuses the
// body or gives what its rules allow: items directly below the folder whose
// names are safe path components, no negative size, valid dates, and a
// next-page token that is never empty.

#include "FuzzSeeds.h"
#include "TessalCore/cloud/GoogleDriveAnswers.h"
#include "TessalCore/core/RemoteNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Answers of the tests' Drive fake.
    writeFuzzSeeds({
        R"({"files": [{"id": "id76af88512eb5", "name": "Docs", "mimeType": "application/vnd.google-apps.folder", "modifiedTime": "2026-12-18T02:50:01.123Z", "createdTime": "2026-12-18T02:50:01.123Z"}, {"id": "idb", "name": "a.txt", "size": "12345", "mimeType": "text/plain", "modifiedTime": "2024-03-05T14:07:31.250+01:00"}], "nextPageToken": "WzEwMDAsIGZhbHNlXQ==", "kind": "drive#fileList"})",
        R"({"files": [{"id": "x", "name": "a/b"}, {"id": "y", "name": ".."}, {"id": "z", "name": "line\nfeed", "size": "-4"}, {"id": 5, "name": "n"}, 7], "nextPageToken": ""})",
        R"({"id": "idc", "name": "report.txt", "parents": ["idOld", 3], "size": "99999999999999999999", "modifiedTime": "2024-03-05T14:07:31Z"})",
        R"({"error": {"code": 401, "message": "Invalid Credentials", "errors": [{"reason": "authError"}]}})",
    });
    return 0;
}

namespace google_drive_answer_fuzzer {

void check(const FileItem& item, const QString& folder)
{
    if (item.size() < 0 || !RemoteNames::isSafeComponent(item.name())
        || item.path() != folder + QLatin1Char('/') + item.name() || !item.modificationDate().isValid()
        || !item.creationDate().isValid())
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString folder = QStringLiteral("/Archive/Old");
    if (const auto page = GoogleDriveAnswers::page(body)) {
        if (page->nextPageToken && page->nextPageToken->isEmpty())
            std::abort();
        for (const QJsonObject& resource : page->files) {
            if (const auto item = GoogleDriveAnswers::fileItem(resource, folder))
                check(*item, folder);
        }
    }
    if (const auto resource = GoogleDriveAnswers::object(body)) {
        if (const auto item = GoogleDriveAnswers::fileItem(*resource, folder))
            check(*item, folder);
        for (const QString& parent : GoogleDriveAnswers::parents(*resource)) {
            if (parent.isNull())
                std::abort();
        }
    }
    return 0;
}

}  // namespace google_drive_answer_fuzzer
