// Feeds arbitrary bytes as the JSON body of a Dropbox v2 answer to its
// reader: a listing page, a search answer, one metadata entry, an error
// answer and a shared-link list. The reader either refuses the body or gives
// what its rules allow: safe names under absolute paths of safe names, no
// negative size, valid dates, a cursor only when it is not empty. The same
// bytes as text make a header argument that is ASCII and reads back as the
// text.

#include "FuzzSeeds.h"
#include "TessalCore/cloud/DropboxAnswers.h"
#include "TessalCore/core/RemoteNames.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Answers of the tests' Dropbox fake.
    writeFuzzSeeds({
        R"({"entries": [{".tag": "folder", "name": "Docs", "path_lower": "/docs", "path_display": "/Docs", "id": "id:035a45c08ec6"}, {".tag": "file", "name": "a.txt", "path_display": "/Docs/a.txt", "size": 5, "client_modified": "2015-05-12T15:50:38Z"}], "cursor": "AAE5b1e3975c8daa470e66a981d", "has_more": true})",
        R"({"matches": [{"match_type": {".tag": "filename"}, "metadata": {".tag": "metadata", "metadata": {".tag": "file", "name": "r.pdf", "path_display": "/x/r.pdf", "size": -3, "client_modified": "2015-05-12T15:50:38.5Z"}}}, {"metadata": 4}], "has_more": false})",
        R"({".tag": "file", "name": "..", "path_display": "/a/../..", "size": 1e300})",
        R"({"error_summary": "path/not_found/.", "error": {".tag": "path", "path": {".tag": "not_found"}}})",
        R"({"links": [{".tag": "file", "url": "https://www.dropbox.com/scl/fi/a/a.txt?dl=0", "link_permissions": {"effective_audience": {".tag": "public"}, "link_access_level": {".tag": "viewer"}}}], "has_more": false})",
    });
    return 0;
}

namespace dropbox_answer_fuzzer {

void check(const FileItem& item)
{
    if (item.size() < 0 || !RemoteNames::isSafeComponent(item.name())
        || !item.path().startsWith(QLatin1Char('/')) || item.path().contains(QLatin1String("//"))
        || !item.modificationDate().isValid() || item.creationDate() != item.modificationDate())
        std::abort();
}

void checkArgument(const QString& text)
{
    const QByteArray argument = DropboxAnswers::headerArgument({{QStringLiteral("path"), text}});
    for (const char byte : argument) {
        if (byte < 0x20 || byte > 0x7e)
            std::abort();
    }
    if (QJsonDocument::fromJson(argument).object().value(QStringLiteral("path")).toString() != text)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto page = DropboxAnswers::page(body)) {
        if (page->cursor && page->cursor->isEmpty())
            std::abort();
        for (const FileItem& item : page->items)
            check(item);
    }
    if (const auto hits = DropboxAnswers::matches(body)) {
        for (const FileItem& item : *hits)
            check(item);
    }
    if (const auto entry = DropboxAnswers::object(body)) {
        if (const auto item = DropboxAnswers::entry(*entry))
            check(*item);
        DropboxAnswers::grants(*entry, ShareAccessLevel::viewer);
    }
    if (const auto link = DropboxAnswers::firstLink(body)) {
        if (!DropboxAnswers::linkURL(*link))
            std::abort();
    }
    DropboxAnswers::isNotFound(body);
    checkArgument(QString::fromUtf8(body));
    return 0;
}

}  // namespace dropbox_answer_fuzzer
