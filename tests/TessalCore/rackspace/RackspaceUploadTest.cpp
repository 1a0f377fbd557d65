/*
 * Checks what an upload leaves on the server when it succeeds, fails, is cancelled, replaces an
 * object or overlaps another one. RackspaceUploadFakeTest shrinks the segment size to 1000 bytes,
 * so 2500 bytes travel as three segments followed by a manifest; RackspaceFullSegmentTest keeps
 * the provider's own size. Segment names hold the start second and the file size, and the test
 * clock moves on request, so the helpers can predict them. Clean-up is judged by the DELETE lines
 * in the fake's log and by reading the target back.
 */
#include "tests/TessalCore/rackspace/RackspaceFakeFixture.h"

#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <QJsonArray>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <thread>

// Large uploads against the Cloud Files fake: the requests in order, the
// clean-up of a failed or cancelled upload, and the old segments of a
// replaced object.

namespace {

using Kind = TessalError::Kind;
using test::RackspaceFakeFixture;

// A file of size bytes, each byte its offset modulo 251 plus seed.
QString makeFile(const QString& path, qint64 size, char seed = 0)
{
    QByteArray content(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = content.data();
    // 251 does not divide 1000, so segments start on different bytes (offset 1000 holds 247 plus
    // seed) and a swapped or lost segment changes the content.
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(i % 251 + seed);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// A file of zeros that takes no room on disk.
QString sparseFile(const QString& path, qint64 size)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty content, which cannot pass for the 1500 or 2500 bytes
    // compared here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RackspaceUploadFakeTest : public RackspaceFakeFixture
{
protected:
    // Overrides the fixture's hook, so that a few kilobytes are enough to need segments.
    std::optional<qint64> segmentSize() const override { return kSegment; }

    static constexpr qint64 kSegment = 1000;

    // The segment prefix of an upload of size bytes to "big" started now.
    QString prefix(qint64 size, qint64 secondsLater = 0) const
    {
        // For 2500 bytes this is big/, the clock's second, then 2500/. To name an earlier upload,
        // call it before the clock is advanced.
        return QStringLiteral("big/%1/%2/")
            .arg(m_clock.wallNow().toSecsSinceEpoch() + secondsLater)
            .arg(size);
    }
    QString segment(const QString& prefix, int number) const
    {
        // Slashes stay unescaped and the number is padded to eight digits: 2 becomes 00000002.
        return QStringLiteral("/files_segments/") + QString::fromLatin1(QUrl::toPercentEncoding(prefix, "/"))
            + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    }
    QStringList deletions() const
    {
        QStringList lines;
        for (const QString& request : test::requestLines(fake().log())) {
            if (request.startsWith(QStringLiteral("DELETE")))
                lines << request;
        }
        return lines;
    }
};

class RackspaceFullSegmentTest : public RackspaceFakeFixture
{
};

TEST_F(RackspaceFullSegmentTest, SendsOneRequestUpToTheSegmentSizeAndSegmentsBeyond)
{
    const qint64 limit = RackspaceProvider::segmentSize;
    const QString big = QStringLiteral("big");
    std::vector<double> fractions;
    // At exactly the limit one PUT is enough and progress is reported once; one byte more, below,
    // switches to segments.
    provider().uploadFile(
        sparseFile(m_dir(QStringLiteral("limit")), limit), QStringLiteral("/big"), false,
        [&](double fraction) { fractions.push_back(fraction); }, nullptr);
    EXPECT_EQ(
        test::requestLines(fake().log()),
        (QStringList{line("HEAD", "/files/big"), line("HEAD", "/files/big"), line("PUT", "/files/big")}));
    EXPECT_EQ(fractions, std::vector<double>{1.0});
    EXPECT_EQ(provider().stat(QStringLiteral("/big")).size(), limit);

    // Also drops the stored big: the next upload may not overwrite and would otherwise be refused.
    fake().reset();
    fractions.clear();
    provider().uploadFile(
        sparseFile(m_dir(QStringLiteral("beyond")), limit + 1), QStringLiteral("/big"), false,
        [&](double fraction) { fractions.push_back(fraction); }, nullptr);
    const QString prefix
        = QStringLiteral("big/%1/%2/").arg(m_clock.wallNow().toSecsSinceEpoch()).arg(limit + 1);
    const QString segments
        = QStringLiteral("/files_segments/") + QString::fromLatin1(QUrl::toPercentEncoding(prefix, "/"));
    // The segment container is requested before the first segment, and the manifest goes last, so
    // the object appears once its parts are stored.
    EXPECT_EQ(test::requestLines(fake().log()),
              (QStringList{line("HEAD", "/files/big"), line("HEAD", "/files/big"),
                           line("PUT", "/files_segments"), line("PUT", segments + "00000000"),
                           line("PUT", segments + "00000001"), line("PUT", "/files/big")}));
    const QJsonObject manifest = fake().log().last().toObject().value("headers").toObject();
    // The manifest names container and prefix without a segment number, which lets it cover both
    // segments.
    EXPECT_EQ(manifest.value("x-object-manifest").toString(), QStringLiteral("files_segments/") + prefix);
    EXPECT_EQ(fractions, (std::vector<double>{double(limit) / double(limit + 1), 1.0}));
    EXPECT_EQ(provider().stat(QStringLiteral("/big")).size(), limit + 1);
}

TEST_F(RackspaceUploadFakeTest, ARefusedSegmentRemovesTheOnesBeforeIt)
{
    // Segments count from 0, so this refuses the third and last one, after two were stored.
    fake().setFaults(QUrlQuery{{"fail-put", "00000002"}});
    const QString file = makeFile(m_dir(QStringLiteral("f")), 2500);
    EXPECT_EQ(failureOf([&] {
                  provider().uploadFile(file, QStringLiteral("/big"), true, {}, nullptr);
              }).errorDescription(),
              QStringLiteral("Connection failed: PUT failed for 00000002"));
    EXPECT_EQ(
        deletions(),
        (QStringList{line("DELETE", segment(prefix(2500), 0)), line("DELETE", segment(prefix(2500), 1))}));
    EXPECT_FALSE(provider().exists(QStringLiteral("/big")));
}

TEST_F(RackspaceUploadFakeTest, ACancelStopsBeforeTheNextSegmentAndCleansUp)
{
    auto token = std::make_shared<TransferCancellationToken>();
    const QString file = makeFile(m_dir(QStringLiteral("f")), 2500);
    EXPECT_EQ(failureOf([&] {
                  // The progress report of the first segment cancels the token, so the check
                  // before the second one must catch it. Just segment 0 is stored by then and has
                  // to be deleted.
                  provider().uploadFile(
                      file, QStringLiteral("/big"), true, [&](double) { token->cancel(); }, token);
              }).kind(),
              Kind::operationCancelled);
    EXPECT_EQ(deletions(), QStringList{line("DELETE", segment(prefix(2500), 0))});
    EXPECT_FALSE(provider().exists(QStringLiteral("/big")));
}

TEST_F(RackspaceUploadFakeTest, ReplacingASegmentedObjectRemovesItsOldSegments)
{
    // Taken before the clock moves on, so the old segments and the new upload have different
    // prefixes.
    const QString old = prefix(2500);
    m_clock.advance(std::chrono::seconds(10));
    fake().put(QStringLiteral("files"), QStringLiteral("big"), {}, QStringLiteral("files_segments/") + old);
    for (int number = 0; number < 3; ++number)
        fake().put(QStringLiteral("files_segments"),
                   old + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')), "x");
    // Lies below the old prefix but is not an eight-digit number, so it must survive.
    fake().put(QStringLiteral("files_segments"), old + QStringLiteral("notes"), "kept");
    const QString file = makeFile(m_dir(QStringLiteral("two")), 1500, 2);
    provider().uploadFile(file, QStringLiteral("/big"), true, {}, nullptr);
    EXPECT_EQ(deletions(),
              (QStringList{line("DELETE", segment(old, 0)), line("DELETE", segment(old, 1)),
                           line("DELETE", segment(old, 2))}));
    EXPECT_EQ(provider().read(QStringLiteral("/big")), contentOf(file));
    // A small file over it removes the new segments in turn.
    provider().uploadFile(makeFile(m_dir(QStringLiteral("three")), 10, 3), QStringLiteral("/big"), true, {},
                          nullptr);
    // The log still holds the three earlier deletions, and the 1500-byte file had added two
    // segments: 3 + 2 = 5.
    EXPECT_EQ(deletions().size(), 5);
}

TEST_F(RackspaceUploadFakeTest, AManifestFromElsewhereLeavesWhatItNamesAlone)
{
    const QString victims = QStringLiteral("victims/1/2/");
    // None of these is the container's own segment prefix with a name and two numbers: they point
    // at another container or lack the numbers. Following one could delete the victims stored
    // below.
    for (const QString& reference :
         {QStringLiteral("files/"), QStringLiteral("files_segments/"),
          QStringLiteral("other_segments/") + victims, QStringLiteral("files/") + victims,
          QStringLiteral("files_segments/victims/")}) {
        fake().reset();
        fake().put(QStringLiteral("files"), QStringLiteral("crafted"), {}, reference);
        for (const QString& container :
             {QStringLiteral("files"), QStringLiteral("files_segments"), QStringLiteral("other_segments")})
            fake().put(container, victims + QStringLiteral("00000000"), "victim");
        provider().rm(QStringLiteral("/crafted"), false);
        fake().put(QStringLiteral("files"), QStringLiteral("crafted"), {}, reference);
        provider().uploadFile(makeFile(m_dir(QStringLiteral("f")), 10), QStringLiteral("/crafted"), true, {},
                              nullptr);
        // The single deletion is the one made by rm; the upload over the object adds none.
        EXPECT_EQ(deletions(), QStringList{line("DELETE", "/files/crafted")}) << reference.toStdString();
        EXPECT_EQ(provider().read(QLatin1Char('/') + victims + QStringLiteral("00000000")), "victim");
    }
}

TEST_F(RackspaceUploadFakeTest, AReuploadInTheSameSecondKeepsItsSegments)
{
    provider().uploadFile(makeFile(m_dir(QStringLiteral("one")), 2500, 1), QStringLiteral("/big"), true, {},
                          nullptr);
    const QString again = makeFile(m_dir(QStringLiteral("two")), 2500, 2);
    provider().uploadFile(again, QStringLiteral("/big"), true, {}, nullptr);
    // The clock stood still and the sizes agree, so both uploads use one prefix and the new
    // segments overwrite the old. Removing the replaced object's segments would take the new
    // content with them.
    EXPECT_TRUE(deletions().isEmpty());
    EXPECT_EQ(provider().read(QStringLiteral("/big")), contentOf(again));
}

TEST_F(RackspaceUploadFakeTest, TwoUploadsOfOneTargetInOneSecondLeaveItWhole)
{
    const QString first = makeFile(m_dir(QStringLiteral("first")), 2500, 1);
    const QString second = makeFile(m_dir(QStringLiteral("second")), 2500, 2);
    std::promise<void> firstStored;
    std::promise<void> secondDone;
    std::shared_future<void> resume = secondDone.get_future().share();
    std::thread failing([&] {
        try {
            provider().uploadFile(
                first, QStringLiteral("/big"), true,
                [&](double fraction) {
                    // True for the first report, 0.4, and not for a later 0.8; setting the promise
                    // twice would throw.
                    if (fraction < 0.5) {
                        firstStored.set_value();
                        resume.wait();
                    }
                },
                nullptr);
            ADD_FAILURE() << "the first upload went through";
        } catch (const TessalError& error) {
            EXPECT_EQ(error.reason(), QStringLiteral("PUT failed for 00000001"));
        }
    });
    firstStored.get_future().wait();
    provider().uploadFile(second, QStringLiteral("/big"), true, {}, nullptr);
    // The first one now fails and cleans up after itself only.
    fake().setFaults(QUrlQuery{{"fail-put", "00000001"}});
    // Released after the fault is set, so the first upload's next PUT is refused.
    secondDone.set_value();
    failing.join();
    // The one deletion is the first upload's segment 0. As the target still reads whole, the
    // second upload must have used another prefix, though second and size are the same.
    EXPECT_EQ(deletions(), QStringList{line("DELETE", segment(prefix(2500), 0))});
    EXPECT_EQ(provider().read(QStringLiteral("/big")), contentOf(second));
}

// The road of F5 from a local pane: the transfer ability, under the token
// the transfer engine binds.
TEST_F(RackspaceUploadFakeTest, UploadsAndDownloadsThroughTheTransferAbility)
{
    FileTransferAbility* transfers = transferAbility(provider());
    ASSERT_NE(transfers, nullptr);
    const QString file = makeFile(m_dir(QStringLiteral("f")), 2500);
    auto token = std::make_shared<TransferCancellationToken>();
    // Binds the token to the calls made while the scope lives; the request itself is given none.
    const TransferScope scope(token, nullptr);
    FileTransferRequest request;
    std::vector<double> fractions;
    request.progress = [&](double fraction) { fractions.push_back(fraction); };
    transfers->uploadFromLocal(file, QStringLiteral("/big"), request);
    // 1000, 2000 and 2500 of 2500 bytes. Checked before the download, which reports into the same
    // vector.
    EXPECT_EQ(fractions, (std::vector<double>{0.4, 0.8, 1.0}));
    transfers->downloadToLocal(QStringLiteral("/big"), m_dir(QStringLiteral("back")), request);
    EXPECT_EQ(contentOf(m_dir(QStringLiteral("back"))), contentOf(file));

    request.progress = [&](double) { token->cancel(); };
    EXPECT_EQ(failureOf([&] { transfers->uploadFromLocal(file, QStringLiteral("/other"), request); }).kind(),
              Kind::operationCancelled);
    // The outer token is cancelled by now; a scope without one takes its place, so that exists()
    // can still ask the server.
    const TransferScope unbound(nullptr, nullptr);
    EXPECT_FALSE(provider().exists(QStringLiteral("/other")));
}

}  // namespace
