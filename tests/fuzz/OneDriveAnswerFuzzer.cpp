// Feeds arbitrary bytes as the JSON body of a Microsoft Graph answer to its
// reader: a children or search page, whose drive items become items below a
// folder, and a single drive item with its parent's path. The reader either
// refuses the body or gives what its rules allow: items directly below the
// folder whose names are safe path components, no negative size, valid
// dates, a next link that is never empty, and paths made of safe names.

#include "FuzzSeeds.h"
#include "TessalCore/cloud/OneDriveAnswers.h"
#include "TessalCore/core/RemoteNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Answers of the tests' Graph fake.
    writeFuzzSeeds({
        R"({"@odata.context": "https://graph.microsoft.com/v1.0/$metadata#users('me')/drive/root/children", "value": [{"id": "ID5725E6EB8D8C", "name": "a b#.txt", "size": 5, "createdDateTime": "2026-12-18T03:38:57Z", "lastModifiedDateTime": "2026-12-18T03:38:57Z", "file": {"mimeType": "application/octet-stream"}, "parentReference": {"id": "ID3C18EBE16F9C", "driveId": "b!drive", "path": "/drive/root:/Docs"}}, {"id": "F", "name": "Folder", "folder": {"childCount": 2}, "size": 1e3}], "@odata.nextLink": "https://127.0.0.1:43067/v1.0/me/drive/root:/Docs:/children?$skiptoken=300"})",
        R"({"value": [{"name": "a/b"}, {"name": ".."}, {"name": "line\nfeed", "size": -4}, {"name": 5}, 7, {"name": "x", "size": 1.5, "lastModifiedDateTime": "2015-05-12T15:50:38.5Z"}], "@odata.nextLink": ""})",
        R"({"id": "IDC", "name": "report.txt", "parentReference": {"id": "P", "path": "/drive/root:/Projects/../2024"}, "size": 99999999999999999999, "lastModifiedDateTime": "2015-05-12T15:50:38+02:00"})",
        R"({"id": "ROOTID", "name": "root", "root": {}, "folder": {}})",
        R"({"error": {"code": "InvalidAuthenticationToken", "message": "InvalidAuthenticationToken"}})",
    });
    return 0;
}

namespace onedrive_answer_fuzzer {

void check(const FileItem& item, const QString& folder)
{
    if (item.size() < 0 || !RemoteNames::isSafeComponent(item.name())
        || item.path() != folder + QLatin1Char('/') + item.name() || !item.modificationDate().isValid()
        || !item.creationDate().isValid())
        std::abort();
}

void checkPath(const std::optional<QString>& path)
{
    if (!path)
        return;
    if (!path->startsWith(QLatin1Char('/')))
        std::abort();
    if (*path == QLatin1String("/"))
        return;
    for (const QString& name : path->mid(1).split(QLatin1Char('/'))) {
        if (!RemoteNames::isSafeComponent(name))
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString folder = QStringLiteral("/Archive/Old");
    if (const auto page = OneDriveAnswers::page(body)) {
        if (page->nextLink && page->nextLink->isEmpty())
            std::abort();
        for (const QJsonObject& driveItem : page->items) {
            if (const auto item = OneDriveAnswers::fileItem(driveItem, folder))
                check(*item, folder);
            checkPath(OneDriveAnswers::parentPath(driveItem));
        }
    }
    if (const auto driveItem = OneDriveAnswers::object(body)) {
        if (const auto item = OneDriveAnswers::fileItem(*driveItem, folder))
            check(*item, folder);
        checkPath(OneDriveAnswers::parentPath(*driveItem));
        checkPath(OneDriveAnswers::pathOf(*driveItem));
    }
    return 0;
}

}  // namespace onedrive_answer_fuzzer
