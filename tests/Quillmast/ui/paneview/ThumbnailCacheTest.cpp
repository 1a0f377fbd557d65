/*
 * Makes thumbnails through an in-memory cache and through the thumbnailer that stores them as PNG
 * files, and checks when a stored or remembered one may be used again. Pictures are of one colour
 * with a fixed modification time, so a pixel tells which version a thumbnail shows and the time
 * tells whether it is current. The cache answers at once from memory or later through a callback,
 * so the tests run the event loop until it comes. Each fixture has its own picture and thumbnail
 * folders, so nothing carries over between tests.
 */
#include "Quillmast/ui/paneview/ThumbnailCache.h"
#include "Quillmast/ui/paneview/FreedesktopThumbnailer.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

class ThumbnailCacheTest : public ::testing::Test
{
protected:
    // A picture of one colour, with the modification time given.
    QString picture(const QString& name, QColor color, QSize size, time_t mtime = 1700000000)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_pictures.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path));
        // The time is set by hand because two saves within one second could otherwise look like
        // the same version of the file. Both the access and the modification time get the value.
        const utimbuf times{mtime, mtime};
        ::utime(PathCodec::encode(path).constData(), &times);
        return path;
    }

    // Size and time are read from disk at each call, so after a picture is replaced a new call
    // describes the new file.
    static FileItem itemOf(const QString& path)
    {
        struct stat status
        {
        };
        ::stat(PathCodec::encode(path).constData(), &status);
        FileItem item;
        item.setPath(path);
        item.setSize(status.st_size);
        item.setModificationDate(QDateTime::fromSecsSinceEpoch(status.st_mtime));
        return item;
    }

    // The thumbnail of path at 48 points once made; none when it failed.
    std::optional<QPixmap> waitForThumbnail(const QString& path)
    {
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a thumbnail. A single level could not tell a failure from an answer still to come.
        std::optional<std::optional<QPixmap>> result;
        const std::optional<QPixmap> at
            = m_cache.thumbnail(itemOf(path), QSizeF(48, 48), &m_context,
                                [&result](const std::optional<QPixmap>& picture) { result = picture; });
        if (at)
            return at;
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }));
        // Gives none both for a failed thumbnail and for a wait that ran out; the latter has
        // already failed the expectation above.
        return result.value_or(std::nullopt);
    }

    // The cache comes after the folder it stores into, so it is destroyed before that folder is
    // removed.
    test::TempDir m_pictures;
    test::TempDir m_root;
    ThumbnailCache m_cache{m_root.path()};
    QObject m_context;
};

TEST_F(ThumbnailCacheTest, ThumbnailsAreStoredInTheSharedFormat)
{
    // The space in the name makes the escaping in the URI count, and the 2:1 shape shows whether
    // the aspect is kept.
    const QString path = picture(QStringLiteral("red photo.png"), Qt::red, QSize(400, 200));

    const std::optional<QPixmap> thumbnail = waitForThumbnail(path);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->toImage().pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(thumbnail->deviceIndependentSize().width(), 48) << "twice the pixels, shown at 48";

    const QString uri = QStringLiteral("file://") + path.toUtf8().replace(' ', "%20");
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString storedPath = m_root.path() + QStringLiteral("/normal/") + name + QStringLiteral(".png");
    const QImage stored(storedPath);
    ASSERT_FALSE(stored.isNull()) << "named by the MD5 of the file's URI";
    EXPECT_EQ(stored.text(QStringLiteral("Thumb::URI")), uri);
    EXPECT_EQ(stored.text(QStringLiteral("Thumb::MTime")), QStringLiteral("1700000000"));
    // The longer side is cut to 128, so 400 × 200 becomes 128 × 64.
    EXPECT_EQ(stored.size(), QSize(128, 64)) << "the normal size keeps the aspect";
    struct stat status
    {
    };
    ::stat(PathCodec::encode(storedPath).constData(), &status);
    // The mask drops the file type bits. What is left must let the owner read and write and give
    // others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ThumbnailCacheTest, AChangedFileGetsANewThumbnail)
{
    const QString path = picture(QStringLiteral("photo.png"), Qt::red, QSize(200, 200));
    ASSERT_TRUE(waitForThumbnail(path));

    // Path and dimensions stay the same while the time moves on by 100 seconds. A cache keyed by
    // path and size alone would hand back the red thumbnail.
    picture(QStringLiteral("photo.png"), Qt::blue, QSize(200, 200), 1700000100);
    const std::optional<QPixmap> changed = waitForThumbnail(path);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->toImage().pixelColor(10, 10), QColor(Qt::blue));

    // Another program that reads the stored file sees the new picture too.
    ThumbnailCache other(m_root.path());
    std::optional<QPixmap> seen;
    other.thumbnail(itemOf(path), QSizeF(48, 48), &m_context,
                    [&seen](const std::optional<QPixmap>& picture) { seen = picture; });
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen.has_value(); }));
    EXPECT_EQ(seen->toImage().pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(ThumbnailCacheTest, AStoredThumbnailOfAnOlderFileIsNotShown)
{
    const QString path = picture(QStringLiteral("photo.jpg"), Qt::green, QSize(300, 300));
    // The thumbnailer is used directly here and returns its image at once, so no remembered copy
    // in the cache can affect the result.
    const FreedesktopThumbnailer thumbnailer(m_root.path());
    ASSERT_FALSE(thumbnailer.thumbnail(path, 96).isNull());

    // The same path now holds another picture, made later.
    picture(QStringLiteral("photo.jpg"), Qt::yellow, QSize(300, 300), 1800000000);
    const QImage fresh = thumbnailer.thumbnail(path, 96);
    ASSERT_FALSE(fresh.isNull());
    // JPEG is lossy, so the colour is checked by thresholds. The old green picture has almost no
    // red, so a high red value proves that the yellow one was read.
    EXPECT_GT(fresh.pixelColor(5, 5).red(), 200);
    EXPECT_GT(fresh.pixelColor(5, 5).green(), 200);
    EXPECT_EQ(QImage(thumbnailer.thumbnailPath(path, 96)).text(QStringLiteral("Thumb::MTime")),
              QStringLiteral("1800000000"));
}

// The keys are read from the file as written, so a current thumbnail is not made again.
TEST_F(ThumbnailCacheTest, AStoredThumbnailThatIsCurrentIsReused)
{
    const QString path
        = picture(QStringLiteral("a long name of a holiday photo.png"), Qt::red, QSize(300, 200));
    const FreedesktopThumbnailer thumbnailer(m_root.path());
    ASSERT_FALSE(thumbnailer.thumbnail(path, 96).isNull());
    // A thumbnail written as a new file and moved into place would have another inode, so the
    // number is compared before and after the second request.
    const auto inode = [&] {
        struct stat status
        {
        };
        ::stat(PathCodec::encode(thumbnailer.thumbnailPath(path, 96)).constData(), &status);
        return status.st_ino;
    };
    const ino_t written = inode();

    EXPECT_EQ(thumbnailer.thumbnail(path, 96).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(inode(), written);
}

TEST_F(ThumbnailCacheTest, AskersOfOneKeyShareOneGenerationInTheirOrder)
{
    const QString path = picture(QStringLiteral("shared.png"), Qt::red, QSize(100, 100));
    QStringList heard;
    // Both requests are made before the event loop runs, so the second comes while the first is
    // still unanswered and has to join it.
    for (const QString& who : {QStringLiteral("first"), QStringLiteral("second")}) {
        EXPECT_FALSE(m_cache.thumbnail(itemOf(path), QSizeF(48, 48), &m_context,
                                       [&heard, who](const std::optional<QPixmap>& p) {
                                           // The name is captured by value because the loop
                                           // variable is gone when the callback runs.
                                           if (p)
                                               heard.append(who);
                                       }));
    }
    ASSERT_TRUE(QTest::qWaitFor([&heard] { return heard.size() == 2; }));
    EXPECT_EQ(heard, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(m_cache.generationCount(), 1);

    // The size is cut to whole points for the key: 48.9 counts as 48, where rounding would give 49
    // and a new generation.
    EXPECT_TRUE(m_cache.thumbnail(itemOf(path), QSizeF(48.9, 48.9), &m_context, {}))
        << "same key, remembered";
    EXPECT_FALSE(m_cache.thumbnail(itemOf(path), QSizeF(16, 16), &m_context, {}))
        << "another size, another key";
    EXPECT_EQ(m_cache.generationCount(), 2);
}

TEST_F(ThumbnailCacheTest, AFileThatIsNoPictureFailsOnceAndIsNotTriedAgain)
{
    // The extension is that of a picture, so the file is attempted and fails only when its
    // contents are read.
    const QString path = m_pictures.file(QStringLiteral("broken.png"), "not a picture");
    int calls = 0;
    // Starts with a value, so an empty result afterwards can only have come from the callback.
    std::optional<QPixmap> result = QPixmap();
    m_cache.thumbnail(itemOf(path), QSizeF(48, 48), &m_context, [&](const std::optional<QPixmap>& p) {
        ++calls;
        result = p;
    });
    ASSERT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }));
    EXPECT_FALSE(result);

    // The failure outlives the clearing of the cache: the second request starts no generation and
    // its callback is not called, so both counts stay at 1.
    m_cache.clearCache();
    EXPECT_FALSE(m_cache.thumbnail(itemOf(path), QSizeF(48, 48), &m_context, [&](const auto&) { ++calls; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_cache.generationCount(), 1);
}

// A FIFO, socket or device gives no thumbnail, so the pane keeps its type
// icon, and no worker waits on it.
class ThumbnailSpecialFileTest : public ThumbnailCacheTest,
                                 public ::testing::WithParamInterface<test::SpecialFile>
{
};

TEST_P(ThumbnailSpecialFileTest, GivesNoThumbnail)
{
    const QString path = GetParam().make(m_pictures);
    EXPECT_EQ(waitForThumbnail(path), std::nullopt);
    EXPECT_TRUE(FreedesktopThumbnailer(m_root.path()).thumbnail(path, 128).isNull());
    // Nothing may be left in the store either, or a later lookup could find a thumbnail for the
    // special file.
    EXPECT_FALSE(QFileInfo::exists(FreedesktopThumbnailer(m_root.path()).thumbnailPath(path, 128)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThumbnailSpecialFileTest, ::testing::ValuesIn(test::specialFiles()),
                         test::specialFileName);

TEST(FreedesktopThumbnailerTest, URIsAreEscapedAsTheDesktopEscapesThem)
{
    // What GLib's g_filename_to_uri gives, which the other applications hash.
    EXPECT_EQ(FreedesktopThumbnailer::uriOf(QStringLiteral("/tmp/a b;c[d]\u00E9!$&'()*+,=:@~_%#?")),
              QStringLiteral("file:///tmp/a%20b%3Bc%5Bd%5D%C3%A9!$&'()*+,=:@~_%25%23%3F"));
    // The lone byte E9 is not valid UTF-8 and is escaped as that one byte, whereas the é in the
    // case above is encoded as the two bytes C3 A9.
    EXPECT_EQ(FreedesktopThumbnailer::uriOf(PathCodec::decode("/tmp/caf\xE9.png")),
              QStringLiteral("file:///tmp/caf%E9.png"))
        << "a name that is not UTF-8 keeps its byte";
}

TEST(ThumbnailCacheExtensionsTest, PicturesAreKnownByTheirExtensionInAnyCase)
{
    EXPECT_TRUE(ThumbnailCache::isImageFile(QStringLiteral("/a/b.JPG")));
    EXPECT_TRUE(ThumbnailCache::isImageFile(QStringLiteral("/a/b.webp")));
    EXPECT_FALSE(ThumbnailCache::isImageFile(QStringLiteral("/a/b.txt")));
    // Only the last part of the path counts, so a folder named a.png does not make the file in it
    // a picture. In the next case .png is the whole name of a hidden file, not an extension.
    EXPECT_FALSE(ThumbnailCache::isImageFile(QStringLiteral("/a.png/b")));
    EXPECT_FALSE(ThumbnailCache::isImageFile(QStringLiteral("/a/.png")));
}

}  // namespace
