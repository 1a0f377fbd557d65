// Sends one local file to a bucket, or fetches one object into a local file,
// through the S3 provider's transfer entries (the ones F5 between a local and
// an S3 pane uses); compare-s3.sh times it beside curl. The secret comes from
// QM_S3_SECRET, never from the command line. Like the application at quit,
// it writes the user defaults out before it ends, so that the next run does
// not find the record of an upload that has completed.
//   quillmast-s3-transfer put|get ENDPOINT BUCKET ACCESS_KEY LOCAL_FILE OBJECT_PATH
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/s3/S3Provider.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 7 || (std::strcmp(argv[1], "put") != 0 && std::strcmp(argv[1], "get") != 0)) {
        std::fprintf(
            stderr,
            "usage: quillmast-s3-transfer put|get ENDPOINT BUCKET ACCESS_KEY LOCAL_FILE OBJECT_PATH\n");
        return 2;
    }
    const S3ConnectionConfig config
        = S3ConnectionConfig::minio(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[4]),
                                    qEnvironmentVariable("QM_S3_SECRET"), QString::fromUtf8(argv[3]));
    const QString local = QString::fromUtf8(argv[5]);
    const QString object = QString::fromUtf8(argv[6]);
    try {
        S3Provider provider(config);
        provider.connect();
        if (std::strcmp(argv[1], "put") == 0)
            provider.uploadFile(local, object, true, true, {}, {});
        else
            provider.downloadFileResumable(object, local, true, {}, {});
    } catch (const std::exception& error) {
        UserDefaults::standard().flush();
        std::fprintf(stderr, "quillmast-s3-transfer: %s\n", error.what());
        return 1;
    }
    UserDefaults::standard().flush();
    return 0;
}
