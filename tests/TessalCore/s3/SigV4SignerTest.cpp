#include "TessalCore/s3/SigV4Signer.h"
#include "TessalCore/s3/AWSCredentials.h"

#include <gtest/gtest.h>

namespace {

// The example keys and times of AWS's published Signature V4 examples.
const AWSCredentials kS3Example{QStringLiteral("AKIAIOSFODNN7EXAMPLE"),
                                QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"), std::nullopt,
                                std::nullopt};
const QDateTime kS3ExampleTime(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC);
const QByteArray kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct HeaderExample
{
    const char* name;
    const char* method;
    const char* path;
    QList<SigV4Signer::QueryItem> query;
    QList<HttpHeaders::Field> headers;
    QByteArray payloadHash;
    const char* authorization;
};

void PrintTo(const HeaderExample& example, std::ostream* os)
{
    *os << example.name;
}

class SigV4HeaderExamples : public testing::TestWithParam<HeaderExample>
{
};

TEST_P(SigV4HeaderExamples, ReproducesTheAuthorizationHeader)
{
    const HeaderExample& example = GetParam();
    SigV4Signer::Request request;
    request.method = example.method;
    request.encodedPath = example.path;
    request.query = example.query;
    request.host = "examplebucket.s3.amazonaws.com";
    for (const HttpHeaders::Field& field : example.headers)
        request.headers.add(field.name, field.value);
    request.payloadHash = example.payloadHash;

    SigV4Signer(QStringLiteral("us-east-1"), QStringLiteral("s3")).sign(request, kS3Example, kS3ExampleTime);

    EXPECT_EQ(request.headers.value("Authorization"), QByteArray(example.authorization));
    EXPECT_EQ(request.headers.value("x-amz-date"), QByteArray("20130524T000000Z"));
    EXPECT_FALSE(request.headers.contains("x-amz-security-token"));
}

INSTANTIATE_TEST_SUITE_P(
    AWS, SigV4HeaderExamples,
    testing::Values(
        HeaderExample{"GetObjectWithRange",
                      "GET",
                      "/test.txt",
                      {},
                      {{"Range", "bytes=0-9"}, {"x-amz-content-sha256", kEmptyHash}},
                      kEmptyHash,
                      "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
                      "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
                      "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        HeaderExample{"PutObject",
                      "PUT",
                      "/test%24file.text",
                      {},
                      {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                       {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
                       {"x-amz-content-sha256", SigV4Signer::sha256Hex("Welcome to Amazon S3.")}},
                      SigV4Signer::sha256Hex("Welcome to Amazon S3."),
                      "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
                      "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
                      "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        HeaderExample{"GetBucketLifecycle",
                      "GET",
                      "/",
                      {{"lifecycle", ""}},
                      {{"x-amz-content-sha256", kEmptyHash}},
                      kEmptyHash,
                      "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
                      "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
                      "Signature=fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        HeaderExample{"ListObjects",
                      "GET",
                      "/",
                      // Given out of order: the canonical query sorts them.
                      {{"prefix", "J"}, {"max-keys", "2"}},
                      {{"x-amz-content-sha256", kEmptyHash}},
                      kEmptyHash,
                      "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
                      "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
                      "Signature=34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SigV4Signer, ReproducesTheGenericGetVanillaExample)
{
    SigV4Signer::Request request;
    request.method = "GET";
    request.encodedPath = "/";
    request.host = "example.amazonaws.com";
    request.payloadHash = kEmptyHash;
    const AWSCredentials credentials{QStringLiteral("AKIDEXAMPLE"),
                                     QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"), std::nullopt,
                                     std::nullopt};

    SigV4Signer(QStringLiteral("us-east-1"), QStringLiteral("service"))
        .sign(request, credentials, QDateTime(QDate(2015, 8, 30), QTime(12, 36), Qt::UTC));

    EXPECT_EQ(request.headers.value("Authorization"),
              QByteArray("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
                         "SignedHeaders=host;x-amz-date, "
                         "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"));
}

TEST(SigV4Signer, ReproducesThePresignedGetExample)
{
    SigV4Signer::Request request;
    request.method = "GET";
    request.encodedPath = "/test.txt";
    request.host = "examplebucket.s3.amazonaws.com";

    const QByteArray query = SigV4Signer(QStringLiteral("us-east-1"), QStringLiteral("s3"))
                                 .presignedQuery(request, kS3Example, kS3ExampleTime, 86400);

    EXPECT_EQ(
        query,
        QByteArray("X-Amz-Algorithm=AWS4-HMAC-SHA256"
                   "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                   "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
                   "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"));
}

TEST(SigV4Signer, TemporaryKeysSignTheirSessionToken)
{
    AWSCredentials temporary = kS3Example;
    temporary.sessionToken = QStringLiteral("token/with+signs=");
    SigV4Signer::Request request;
    request.method = "GET";
    request.encodedPath = "/test.txt";
    request.host = "examplebucket.s3.amazonaws.com";
    request.payloadHash = kEmptyHash;
    const SigV4Signer signer(QStringLiteral("us-east-1"), QStringLiteral("s3"));

    SigV4Signer::Request headerSigned = request;
    signer.sign(headerSigned, temporary, kS3ExampleTime);
    const QByteArray query = signer.presignedQuery(request, temporary, kS3ExampleTime, 60);

    EXPECT_EQ(headerSigned.headers.value("x-amz-security-token"), QByteArray("token/with+signs="));
    EXPECT_TRUE(headerSigned.headers.value("Authorization").contains("x-amz-date;x-amz-security-token"));
    EXPECT_TRUE(query.contains("&X-Amz-Security-Token=token%2Fwith%2Bsigns%3D&"));
    EXPECT_NE(query, signer.presignedQuery(request, kS3Example, kS3ExampleTime, 60));
}

struct Encoding
{
    QByteArray raw;
    bool keepSlash;
    QByteArray encoded;
};

class SigV4UriEncoding : public testing::TestWithParam<Encoding>
{
};

TEST_P(SigV4UriEncoding, EncodesEveryByteButTheUnreserved)
{
    EXPECT_EQ(SigV4Signer::uriEncode(GetParam().raw, GetParam().keepSlash), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Keys, SigV4UriEncoding,
                         testing::Values(Encoding{"AZaz09-._~", false, "AZaz09-._~"},
                                         Encoding{"photos/2024/a b.jpg", true, "photos/2024/a%20b.jpg"},
                                         Encoding{"photos/2024", false, "photos%2F2024"},
                                         Encoding{"a+b", true, "a%2Bb"}, Encoding{"100%", true, "100%25"},
                                         Encoding{"caf\xc3\xa9", true, "caf%C3%A9"},
                                         Encoding{"=&?#*!'()", true, "%3D%26%3F%23%2A%21%27%28%29"},
                                         Encoding{"bad\xff", true, "bad%FF"}));

}  // namespace
