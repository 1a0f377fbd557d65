/*
 * Checks what a download sink does with a response when the first bytes of the file are already on
 * disk. Each case hands the status and headers to begin() and then the body to write(), in that
 * order, since only begin() sees whether the body continues the file, replaces it or is a refusal.
 * File content, position and total are compared afterwards.
 */
#include "TessalCore/webdav/WebDAVDownloadSink.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpHeaders.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A partial file holding "abcd" answered by one response.
struct Answer
{
    const char* name;
    int status;
    // An empty string here or in contentLength means the header is not sent at all.
    const char* contentRange;
    const char* contentLength;
    const char* body;
    const char* file;
    qint64 position;
    // Empty when the response does not tell the size, as with "*" in the range, or when it is a
    // refusal.
    std::optional<qint64> total;
};

class WebDAVDownloadSinkTable : public ::testing::TestWithParam<Answer>
{
};

}  // namespace

TEST_P(WebDAVDownloadSinkTable, KeepsTheBytesOnlyWhereTheRestFollows)
{
    const Answer& answer = GetParam();
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("f.qmpart"), "abcd");
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // A freshly opened descriptor stands at offset 0, so it is moved behind the four bytes already
    // there.
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    std::vector<double> fractions;
    // The 4 is the count of bytes on disk. The 8 does not settle totalSize(): the row of unknown
    // length expects no total although it is passed there too.
    WebDAVDownloadSink sink(
        QStringLiteral("/f"), fd, path, 4, 8, [&](double f) { fractions.push_back(f); }, nullptr);
    HttpHeaders headers;
    if (*answer.contentRange)
        headers.set("Content-Range", answer.contentRange);
    if (*answer.contentLength)
        headers.set("Content-Length", answer.contentLength);
    sink.begin(answer.status, headers);
    sink.write(answer.body, qsizetype(strlen(answer.body)));
    ::close(fd);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(answer.file));
    EXPECT_EQ(sink.position(), answer.position);
    EXPECT_EQ(sink.totalSize(), answer.total);
}

// For "bytes 4-7/8" the body lands behind "abcd", so the position is 4 + 4 = 8. A 200 brings the
// whole file, so "XYZ" must not keep the old "d" behind it. The 9 bytes of the 404 page are
// neither written nor taken as the total.
INSTANTIATE_TEST_SUITE_P(
    Table, WebDAVDownloadSinkTable,
    ::testing::Values(Answer{"TheRest", 206, "bytes 4-7/8", "4", "efgh", "abcdefgh", 8, 8},
                      Answer{"TheRestOfUnknownLength", 206, "bytes 4-7/*", "", "efgh", "abcdefgh", 8, {}},
                      Answer{"TheWholeFileStartsOver", 200, "", "3", "XYZ", "XYZ", 3, 3},
                      Answer{"ARefusalWritesNothing", 404, "", "9", "not found", "abcd", 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebDAVDownloadSink, RefusesARangeThatStartsElsewhere)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("f.qmpart"), "abcd");
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY);
    WebDAVDownloadSink sink(QStringLiteral("/dav/f"), fd, path, 4, 8, nullptr, nullptr);
    // Wrong starts before and after offset 4, an empty value, and a unit other than bytes. Writing
    // any of these at offset 4 could corrupt the file.
    for (const char* range : {"bytes 0-7/8", "bytes 5-7/8", "", "items 4-7/8"}) {
        HttpHeaders headers;
        headers.set("Content-Range", range);
        try {
            sink.begin(206, headers);
            ADD_FAILURE() << range;
        } catch (const TessalError& error) {
            // The error has to name the remote path, not the partial file's.
            EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
            EXPECT_TRUE(error.reason().contains(QStringLiteral("/dav/f"))) << range;
        }
    }
    ::close(fd);
}
