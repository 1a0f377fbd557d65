// Lists one folder of a bucket through the S3 provider, every page of it,
// and prints the entry count; compare-s3.sh times it beside curl paging the
// same ListObjectsV2 requests. The secret comes from QM_S3_SECRET, never
// from the command line.
//   quillmast-s3-list ENDPOINT BUCKET ACCESS_KEY FOLDER
#include "TessalCore/core/TessalError.h"
#include "TessalCore/s3/S3Provider.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: quillmast-s3-list ENDPOINT BUCKET ACCESS_KEY FOLDER\n");
        return 2;
    }
    const S3ConnectionConfig config
        = S3ConnectionConfig::minio(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[3]),
                                    qEnvironmentVariable("QM_S3_SECRET"), QString::fromUtf8(argv[2]));
    try {
        S3Provider provider(config);
        provider.connect();
        AsyncStream<FileItem> listing = provider.ls(QString::fromUtf8(argv[4]), true);
        std::size_t count = 0;
        for (std::vector<FileItem> batch; !(batch = listing.nextBatch(4096)).empty();)
            count += batch.size();
        std::printf("%zu\n", count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmast-s3-list: %s\n", error.what());
        return 1;
    }
    return 0;
}
