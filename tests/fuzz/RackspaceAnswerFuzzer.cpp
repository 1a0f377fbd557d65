// Feeds arbitrary bytes as the JSON body of a Cloud Files answer to each of
// its readers: the identity service's token answer with its catalogue, a
// listing page below a folder and a page of segment names. A reader either
// refuses the body with a TessalError or gives what its rules allow: a
// token and a storage address, items that stay below the folder with no
// piece that climbs or splits, no negative size.

#include "FuzzSeeds.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/rackspace/RackspaceListing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Answers of the tests' Cloud Files fake.
    writeFuzzSeeds({
        R"({"access": {"token": {"id": "a112fbd25db67c521e053018f350dd69", "expires": "2099-01-01T00:00:00.000Z"}, "serviceCatalog": [{"type": "compute", "name": "cloudServers", "endpoints": []}, {"type": "object-store", "name": "cloudFiles", "endpoints": [{"region": "DFW", "publicURL": "https://127.0.0.1:1/v1/MossoCloudFS_test"}, {"region": "ORD", "publicURL": "https://127.0.0.1:37775/v1/MossoCloudFS_test"}]}]}})",
        R"([{"name": "photos/", "bytes": 0, "hash": "d41d8cd98f00b204e9800998ecf8427e", "content_type": "application/directory", "last_modified": "2014-01-15T16:41:49.390270"}, {"name": "photos/2021/a b.jpg", "bytes": 3, "hash": "00000000000000000000000000000000", "content_type": "application/octet-stream", "last_modified": "2026-12-17T15:05:28.709962"}])",
        R"([{"name": "photos/a/../../x", "bytes": 5, "last_modified": "2014-01-15T16:41:49Z"}, {"name": "photos/line\nfeed", "bytes": -4}])",
        R"([{"name": "big/1700000000/250000000/00000000", "bytes": 104857600}, {"name": "big/1700000000/250000000/00000001", "bytes": 104857600}])",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const RackspaceIdentity::Answer answer = RackspaceIdentity::readAnswer(body, QStringLiteral("ord"));
        if (answer.token.isNull() || answer.storageURL.isNull())
            std::abort();
    } catch (const TessalError&) {
    }
    const QString prefix = QStringLiteral("photos/");
    try {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        for (const FileItem& item : RackspaceListing::readPage(body, prefix, now).items) {
            if (item.size() < 0 || !item.path().startsWith(QLatin1Char('/') + prefix)
                || item.name().isEmpty())
                std::abort();
            for (const QString& piece : item.name().split(QLatin1Char('/'))) {
                if (!RemoteNames::isSafeComponent(piece))
                    std::abort();
            }
        }
    } catch (const TessalError&) {
    }
    try {
        for (const QString& name : RackspaceListing::readNames(body)) {
            if (name.isNull())
                std::abort();
        }
    } catch (const TessalError&) {
    }
    return 0;
}
