// Feeds arbitrary bytes as the XML body of an S3 answer to every reader of
// one: a listing page, a parts page, a single value (UploadId, ETag), the
// failures of a batch delete and an error. A reader either refuses the body
// with an S3Error or gives what its rules allow (a key, no negative size);
// SafeXmlReader keeps entity expansion and depth within
// the run's time and memory limits.

#include "FuzzSeeds.h"
#include "TessalCore/s3/S3AnswerReader.h"
#include "TessalCore/s3/S3Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Answers of the S3 test server.
    writeFuzzSeeds({
        R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Name>bucket</Name><Prefix>docs/</Prefix><KeyCount>2</KeyCount><MaxKeys>1000</MaxKeys><Delimiter>/</Delimiter><IsTruncated>true</IsTruncated><Contents><Key>docs/a b.txt</Key><LastModified>2024-01-02T03:04:05.000Z</LastModified><ETag>&quot;9a0364b9e99bb480dd25e1f0284c8555&quot;</ETag><Size>7</Size><StorageClass>STANDARD</StorageClass></Contents><CommonPrefixes><Prefix>docs/sub/</Prefix></CommonPrefixes><NextContinuationToken>1ueGcxLPRx1Tr/XYExHnhbYLgveDs2J/wm36Hy4vbOwM=</NextContinuationToken></ListBucketResult>)",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<ListPartsResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Bucket>bucket</Bucket><Key>big.bin</Key><UploadId>VXBsb2FkIElE</UploadId><NextPartNumberMarker>2</NextPartNumberMarker><IsTruncated>true</IsTruncated><Part><PartNumber>1</PartNumber><LastModified>2024-01-02T03:04:05.000Z</LastModified><ETag>"7778aef83f66abc1fa1e8477f296d394"</ETag><Size>5242880</Size></Part><Part><PartNumber>2</PartNumber><ETag>"aaaa"</ETag><Size>10</Size></Part></ListPartsResult>)",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<InitiateMultipartUploadResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Bucket>bucket</Bucket><Key>big.bin</Key><UploadId>VXBsb2FkIElE</UploadId></InitiateMultipartUploadResult>)",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<DeleteResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Deleted><Key>a</Key></Deleted><Error><Key>b</Key><Code>AccessDenied</Code><Message>Access Denied</Message></Error></DeleteResult>)",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<Error><Code>NoSuchKey</Code><Message>The specified key does not exist.</Message><Key>gone.txt</Key><RequestId>4442587FB7D0A2F9</RequestId></Error>)",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString bucket = QStringLiteral("bucket");
    try {
        for (const S3Client::ListedObject& object : S3AnswerReader::listPage(body, bucket).contents) {
            if (object.key.isNull() || (object.size && *object.size < 0))
                std::abort();
        }
    } catch (const S3Error&) {
    }
    try {
        for (const S3Client::ListedPart& part :
             S3AnswerReader::partsPage(body, bucket, QStringLiteral("k")).parts) {
            if (part.size < 0)
                std::abort();
        }
    } catch (const S3Error&) {
    }
    S3AnswerReader::rootChildText(body, QLatin1String("UploadId"));
    S3AnswerReader::deleteFailures(body);
    S3Error::fromXml(body, 200, bucket, QStringLiteral("k"));
    return 0;
}
