/*
 * Tests the preview panel alone and then inside the main window. An item passed to preview() leads
 * to one of several views: text, hex, image, quick look, information or placeholder. Local files
 * are read on the preview pool, remote ones are fetched through a provider, and results arrive
 * later, so the tests wait on the event loop for a view or an information row. Several tests hold
 * a pool's threads to force an order in which late results could land on the wrong item. The
 * window tests cover visibility, stored width, themes and the pause before a cursor move previews.
 */
#include "Quillmast/ui/preview/PreviewPanel.h"
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "Quillmast/ui/preview/PreviewImage.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/viewer/QuickLookView.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/HeldIoPool.h"
#include "tests/support/SpecialFiles.h"

#include <exiv2/exiv2.hpp>

#include <sys/xattr.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

namespace {

constexpr int kWait = 10000;

// Shows a bare panel, without a window, whose remote copies go under m_dir. Local test files live
// in the scoped home folder instead.
class PreviewPanelTest : public test::PaneFixture
{
protected:
    PreviewPanelTest()
    {
        m_panel = std::make_unique<PreviewPanel>(PreviewPanel::Services{&m_center, &m_themes, m_dir.path()});
        m_panel->resize(320, 600);
        m_panel->show();
    }

    // The QFile closes when the function returns, so the content is flushed before the caller can
    // preview the path.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(m_home.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Local items pass true and no provider; remote ones pass false and the provider to read from.
    void showLocal(const QString& path) { m_panel->preview(FileItem::from(path), true, nullptr); }

    // Returns at once if the previous item left the same view showing. Where that can happen, the
    // tests wait for the text or a row instead.
    bool waitFor(PreviewPanel::Shown shown)
    {
        return QTest::qWaitFor([&] { return m_panel->shown() == shown; }, kWait);
    }

    // An entry is a label and a value joined by a tab, as in "Kind:\tFolder". Section headings
    // have no tab, and notes start with one.
    bool waitForEntry(const QString& entry)
    {
        return QTest::qWaitFor([&] { return m_panel->infoEntries().contains(entry); }, kWait);
    }

    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    // Declared after the theme manager it points to, so the panel is destroyed first.
    std::unique_ptr<PreviewPanel> m_panel;
};

TEST_F(PreviewPanelTest, FrameFollowsTheSize)
{
    PreviewPanel panel(PreviewPanel::Services{&m_center, &m_themes, m_dir.path()});
    panel.show();
    panel.resize(300, 400);
    EXPECT_EQ(panel.headerView()->geometry(), QRect(0, 0, 300, 60));
    EXPECT_EQ(panel.separatorView()->geometry(), QRect(0, 60, 300, 1));
    // The header takes 60 and the separator 1, which leaves 400 - 61 = 339 for the content.
    EXPECT_EQ(panel.contentView()->geometry(), QRect(0, 61, 300, 339));
    EXPECT_EQ(panel.closeButton()->x(), 270);
    EXPECT_EQ(panel.hexToggleButton()->x(), 225);
    // 40 is less than header and separator together, so the content height stops at 0 and does not
    // go negative.
    panel.resize(300, 40);
    EXPECT_EQ(panel.contentView()->height(), 0);
}

TEST_F(PreviewPanelTest, PlaceholderClearAndCloseNotice)
{
    const QString path = write("data.sqlite", "SQLite format 3");
    showLocal(path);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::hex));
    // Passing no item shows the placeholder but keeps the last item, which is why the same path
    // comes back with its hex choice. Only clear() forgets both.
    m_panel->preview(std::nullopt, true, nullptr);
    EXPECT_EQ(m_panel->shown(), PreviewPanel::Shown::placeholder);
    EXPECT_EQ(m_panel->iconName(), QStringLiteral("doc.text"));
    ASSERT_TRUE(m_panel->currentItem());
    showLocal(path);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::hex)) << "the same item keeps its hex choice";
    m_panel->clear();
    EXPECT_FALSE(m_panel->currentItem());
    EXPECT_TRUE(m_panel->hexToggleButton()->isHidden());
    EXPECT_FALSE(m_panel->hexToggleButton()->isChecked());

    test::NotificationCounter closes(m_center, PreviewPanel::shouldCloseNotification, m_panel.get());
    // The panel merely posts the notification. Hiding it is the window's part, tested in
    // CloseButtonHidesThePreview.
    m_panel->closeButton()->click();
    EXPECT_EQ(closes.count(), 1);
}

TEST_F(PreviewPanelTest, HexToggleAndDump)
{
    // One byte more than 64 KB (65,536), the smallest size that is cut off and gets the notice.
    // The file of exactly 65,536 bytes below must not have it.
    showLocal(write("data.sqlite", QByteArray(65'537, 'a')));
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::hex));
    EXPECT_TRUE(m_panel->hexToggleButton()->isChecked());
    // The hex view shows before its dump has arrived, so the text needs a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->shownText().contains("showing first 64KB"); }, kWait));
    // Switching hex off asks for the file's normal view, which for this type is hex again, so the
    // button must end up checked.
    m_panel->hexToggleButton()->click();
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::hex)) << "nothing else shows a database";
    EXPECT_TRUE(m_panel->hexToggleButton()->isChecked());

    showLocal(write("exact.bin", QByteArray(65'536, 'a')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->shownText().startsWith("00000000"); }, kWait));
    EXPECT_FALSE(m_panel->shownText().contains("showing first"));

    // An empty file gives a message and not an empty dump.
    showLocal(write("empty.bin", {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->shownText() == "Unable to read file"; }, kWait));

    showLocal(write("plain.txt", "hello\n"));
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::text)) << "a new path leaves the hex view";
    EXPECT_EQ(m_panel->shownText(), "hello\n");
    EXPECT_TRUE(m_panel->hexToggleButton()->isHidden());
}

TEST_F(PreviewPanelTest, PictureTogglesToHexAndBack)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = QDir(m_home.path()).filePath("red.png");
    ASSERT_TRUE(image.save(path));
    showLocal(path);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::image));
    EXPECT_FALSE(m_panel->hexToggleButton()->isHidden());
    EXPECT_FALSE(m_panel->hexToggleButton()->isChecked());
    EXPECT_TRUE(m_panel->infoEntries().contains("Dimensions:\t40 \u00D7 20"));
    m_panel->hexToggleButton()->click();
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::hex));
    m_panel->hexToggleButton()->click();
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::image));

    showLocal(write("broken.png", "not a picture"));
    ASSERT_TRUE(waitForEntry("Name:\tbroken.png")) << "an undecodable picture shows its information";
}

TEST_F(PreviewPanelTest, PhotoWithCameraDataAndPosition)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = QDir(m_home.path()).filePath("photo.jpg");
    ASSERT_TRUE(image.save(path, "JPEG", 30));
    {
        // The inner scope ends Exiv2's hold on the file before the panel reads it.
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Nikon";
        exif["Exif.Image.Model"] = "D750";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
        Exiv2::URationalValue latitude;
        // Degrees, minutes and seconds: 48 + 51/60 + 30/3600 = 48.8583. The longitude below is 2 +
        // 17/60 + 40/3600 = 2.2944. No reference tags are written, so the panel falls back to N
        // and E.
        latitude.read("48/1 51/1 30/1");
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
        Exiv2::URationalValue longitude;
        longitude.read("2/1 17/1 40/1");
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &longitude);
        file->setExifData(exif);
        file->writeMetadata();
    }
    showLocal(path);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::image));
    const QStringList entries = m_panel->infoEntries();
    EXPECT_TRUE(entries.contains("Dimensions:\t4000 \u00D7 3000")) << entries.join('\n').toStdString();
    EXPECT_TRUE(entries.contains("EXIF"));
    EXPECT_TRUE(entries.contains("Camera:\tNikon D750"));
    EXPECT_TRUE(entries.contains("Exposure:\t1/125 sec"));
    EXPECT_TRUE(entries.contains("Aperture:\tf/2.8"));
    EXPECT_TRUE(entries.contains("Coordinates:\t48.8583\u00B0 N, 2.2944\u00B0 E"));
    ASSERT_TRUE(m_panel->imageView());
    // At the panel's width of 320 the picture reaches its largest width, 264. The height keeps the
    // 4:3 shape: 264 * 3000 / 4000 = 198.
    const int width = PreviewImage::shownWidth(m_panel->contentView()->width(), m_panel->scrollBarRoom());
    EXPECT_EQ(width, 264);
    EXPECT_EQ(m_panel->imageView()->width(), 264);
    EXPECT_EQ(m_panel->imageView()->height(), 198);
}

TEST_F(PreviewPanelTest, NarrowPictureAndPositionWithoutExif)
{
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = QDir(m_home.path()).filePath("map.jpg");
    ASSERT_TRUE(image.save(path, "JPEG"));
    {
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        Exiv2::URationalValue latitude;
        latitude.read("10/1 30/1 0/1");
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
        // The same value serves as longitude: 10 + 30/60 = 10.5. Only the latitude gets a
        // reference tag, so S is read from the file and E is the default.
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &latitude);
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "S";
        file->setExifData(exif);
        file->writeMetadata();
    }
    // Narrow enough to keep the picture below its largest width, so the scroll bar's room now
    // counts.
    m_panel->resize(200, 600);
    showLocal(path);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::image));
    const QStringList entries = m_panel->infoEntries();
    // A position alone does not open an EXIF section; it only adds the Coordinates row.
    EXPECT_FALSE(entries.contains("EXIF"));
    EXPECT_TRUE(entries.contains("Coordinates:\t10.5000\u00B0 S, 10.5000\u00B0 E"));
    const int width = PreviewImage::shownWidth(200, m_panel->scrollBarRoom());
    EXPECT_EQ(m_panel->imageView()->width(), width);
    // The picture is 400 by 200, so its height is half the shown width.
    EXPECT_EQ(m_panel->imageView()->height(), width / 2);
}

// One row of the table below; the name also becomes the suffix of the generated test's name.
struct ResolutionCase
{
    const char* name;
    // Numerator and denominator of the horizontal resolution.
    std::pair<int, int> resolution;
    // The EXIF resolution unit; none for no such tag.
    std::optional<int> unit;
    // The row shown; none for no "DPI:" row.
    std::optional<QString> row;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the same namespace as the struct.
void PrintTo(const ResolutionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewResolutionTest : public PreviewPanelTest, public ::testing::WithParamInterface<ResolutionCase>
{
};

TEST_P(PreviewResolutionTest, ADpiRowOnlyFromAResolutionInALengthUnit)
{
    const ResolutionCase& c = GetParam();
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = QDir(m_home.path()).filePath("scan.jpg");
    ASSERT_TRUE(image.save(path, "JPEG"));
    {
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.XResolution"] = Exiv2::URational(c.resolution.first, c.resolution.second);
        exif["Exif.Image.YResolution"] = Exiv2::URational(c.resolution.first, c.resolution.second);
        // With no unit the tag is left out altogether, which is a different case from a tag that
        // says there is no unit.
        if (c.unit)
            exif["Exif.Image.ResolutionUnit"] = uint16_t(*c.unit);
        file->setExifData(exif);
        file->writeMetadata();
    }
    showLocal(path);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::image));
    // The row that follows the resolution's.
    ASSERT_TRUE(waitForEntry("Transparency:\tNo"));
    // Since a later row is already there, a missing DPI row now means that there is none, not that
    // it is still to come.
    const QStringList entries = m_panel->infoEntries();
    // Matches by label alone, so a second row or a wrong value fails the comparison too.
    const QStringList rows = entries.filter(QRegularExpression("^DPI:"));
    EXPECT_EQ(rows, c.row ? QStringList{*c.row} : QStringList()) << entries.join('\n').toStdString();
}

// 11811/100 is 118.11 per centimetre, and times 2.54 that is 300 per inch. Unit 1 gives only a
// ratio of width to height, so no row appears; a missing unit is taken as inches.
INSTANTIATE_TEST_SUITE_P(
    Units, PreviewResolutionTest,
    ::testing::Values(ResolutionCase{"Inches", {300, 1}, 2, "DPI:\t300"},
                      ResolutionCase{"Centimetres", {11811, 100}, 3, "DPI:\t300"},
                      ResolutionCase{"AspectRatioOnly", {1, 1}, 1, std::nullopt},
                      ResolutionCase{"NoUnitMeansInches", {72, 1}, std::nullopt, "DPI:\t72"}),
    [](const ::testing::TestParamInfo<ResolutionCase>& info) { return std::string(info.param.name); });

TEST(PreviewImageTest, WidthAndThumbnailBounds)
{
    // The width is the room less 16 and the scroll bar, at most 264: 200 - 16 - 12 = 172. The
    // thumbnail bound fits (300 - 16) * 2 = 568, while the narrow case gives 400 and not 184.
    EXPECT_EQ(PreviewImage::shownWidth(600, 0), 264);
    EXPECT_EQ(PreviewImage::shownWidth(200, 0), 184);
    EXPECT_EQ(PreviewImage::shownWidth(200, 12), 172);
    EXPECT_EQ(PreviewImage::thumbnailBound(300, 2), 568);
    EXPECT_EQ(PreviewImage::thumbnailBound(200, 1), 400);
}

TEST_F(PreviewPanelTest, FolderCountsAndFileRows)
{
    const QDir home(m_home.path());
    home.mkpath("empty");
    home.mkpath("dots");
    QFile(home.filePath("dots/.a")).open(QIODevice::WriteOnly);
    QFile(home.filePath("dots/.b")).open(QIODevice::WriteOnly);
    showLocal(home.filePath("empty"));
    ASSERT_TRUE(waitForEntry("Contents:\t0 items (0 total)"));
    showLocal(home.filePath("dots"));
    // Names with a leading dot count in the total only, hence 0 items of 2.
    ASSERT_TRUE(waitForEntry("Contents:\t0 items (2 total)"));

    // The item is made while the folder exists and previewed after its removal, so the panel fails
    // when it reads the folder. Just the path and the error remain.
    FileItem vanished = FileItem::from(home.filePath("empty"));
    ASSERT_TRUE(home.rmdir("empty"));
    m_panel->preview(vanished, true, nullptr);
    ASSERT_TRUE(waitForEntry("Full Path:\t" + vanished.path()));
    EXPECT_EQ(m_panel->infoEntries().size(), 2);
    EXPECT_TRUE(m_panel->infoEntries().last().startsWith("Error:\t"));

    const QString photo = write("Shot.JPG", "not really");
    ::chmod(QFile::encodeName(photo).constData(), 0644);
    // The mode was set explicitly, so the Octal row does not depend on the umask. The extension is
    // shown in lower case although the name has "JPG".
    m_panel->preview(FileItem::from(photo), true, nullptr);
    ASSERT_TRUE(waitForEntry("Extension:\t.jpg"));
    EXPECT_TRUE(m_panel->infoEntries().contains("Octal:\t0644"));
}

TEST_F(PreviewPanelTest, RemoteItemsFetchWithinTheirBounds)
{
    auto provider = std::make_shared<test::FaultyMemoryProvider>();
    // The two large files have the same size and differ in extension: the txt file is fetched as a
    // copy, while the unknown xyz type is not fetched at all. The small xyz file is short enough
    // to be read as text.
    provider->addFile("/notes.txt", QByteArray(1'000'000, 'n'));
    provider->addFile("/data.xyz", QByteArray(1'000'000, 'x'));
    provider->addFile("/small.xyz", QByteArray(2048, 's'));
    provider->addFile("/zero", QByteArray(30'000'000, 'z'));
    auto listed = [&](const QString& path) { return provider->stat(path); };

    m_panel->preview(listed("/notes.txt"), false, provider);
    // The note must be there as soon as preview() returns, before anything has been fetched.
    EXPECT_TRUE(m_panel->infoEntries().contains("\t" + RemotePreviewPlan::loadingNote));
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::quickLook));
    ASSERT_TRUE(m_panel->remotePreviewTempPath());
    const QString copy = *m_panel->remotePreviewTempPath();
    EXPECT_TRUE(copy.startsWith(m_dir.path() + "/Quillmast-RemotePreview/"));
    EXPECT_TRUE(QFile::exists(copy));
    // Counts the fetches so far, to show that the next two previews start none.
    const int fetches = m_panel->remoteFetchCount();
    m_panel->preview(listed("/notes.txt"), false, provider);
    EXPECT_EQ(m_panel->remoteFetchCount(), fetches) << "the same key fetches nothing again";
    EXPECT_EQ(m_panel->shown(), PreviewPanel::Shown::quickLook);

    m_panel->preview(listed("/data.xyz"), false, provider);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path())) << "a new path removes the copy's folder";
    EXPECT_EQ(m_panel->remoteFetchCount(), fetches);
    EXPECT_TRUE(m_panel->infoEntries().contains("\t" + RemotePreviewPlan::noPreviewNote));

    m_panel->preview(listed("/small.xyz"), false, provider);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::text));
    EXPECT_EQ(m_panel->shownText(), QString(QByteArray(2048, 's')));

    // Listed as empty, the file is read only up to the text limit.
    provider->reportWrongSize("/zero", -30'000'000);
    // The listed size is now 30,000,000 - 30,000,000 = 0, so the size alone would suggest a cheap
    // read. The real content passes the limit and ends in the no-preview note.
    m_panel->preview(listed("/zero"), false, provider);
    ASSERT_TRUE(waitForEntry("\t" + RemotePreviewPlan::noPreviewNote));

    // A copy of a real item, renamed to a path the provider does not have, so the failure comes
    // from the read. No key is kept as loaded after it.
    FileItem gone = listed("/small.xyz");
    gone.setNameInFolder("/", "gone.txt");
    m_panel->preview(gone, false, provider);
    ASSERT_TRUE(waitForEntry("\t" + RemotePreviewPlan::failedNote));
    EXPECT_FALSE(m_panel->remotePreviewLoadedKey());
}

TEST_F(PreviewPanelTest, AFolderCountedAfterTheCursorMovedOnAddsNothing)
{
    const QDir home(m_home.path());
    home.mkpath("first");
    home.mkpath("second/inner");
    {
        // With the preview pool held, both folders are asked for before either is counted. The
        // threads are released at the end of this scope.
        test::HeldIoPool held(previewPool());
        showLocal(home.filePath("first"));
        showLocal(home.filePath("second"));
    }
    ASSERT_TRUE(waitForEntry("Contents:\t1 items (1 total)"));
    // Lets the count for the first folder finish and deliver its result. Without this, its absence
    // could just mean that it was late.
    previewPool()->waitForDone();
    QCoreApplication::processEvents();
    const QStringList entries = m_panel->infoEntries();
    EXPECT_EQ(entries.count("GENERAL"), 1);
    EXPECT_TRUE(entries.contains("Full Path:\t" + home.filePath("second")));
    EXPECT_FALSE(entries.contains("Full Path:\t" + home.filePath("first")));
}

TEST_F(PreviewPanelTest, RemoteKeysRefetchAndCopyNames)
{
    auto provider = std::make_shared<test::FaultyMemoryProvider>();
    provider->addFile("/empty", {});
    provider->addFile("/doc.txt", "first");
    m_panel->preview(provider->stat("/empty"), false, provider);
    // Unlike the hex view, the remote text view takes an empty file as valid, empty text.
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::text)) << "an empty file shows an empty text";
    EXPECT_EQ(m_panel->shownText(), QString());

    FileItem slashed = provider->stat("/doc.txt");
    // A slash cannot be part of a file name on disk, so the copy is called "file" instead.
    slashed.setName("odd/name.txt");
    m_panel->preview(slashed, false, provider);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::quickLook));
    EXPECT_TRUE(m_panel->remotePreviewTempPath()->endsWith("/file"));

    const int fetches = m_panel->remoteFetchCount();
    // The size goes from 5 to 14 bytes at the same path, so the new listing no longer matches what
    // was loaded.
    provider->write("/doc.txt", "second, longer", true);
    m_panel->preview(provider->stat("/doc.txt"), false, provider);
    EXPECT_EQ(m_panel->remoteFetchCount(), fetches + 1) << "a new size fetches again";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Quick look may still be showing the earlier copy, so the view alone proves nothing;
            // the copy's name has to change from "file" to "doc.txt". The view is checked first,
            // before the path is dereferenced.
            return m_panel->shown() == PreviewPanel::Shown::quickLook
                && m_panel->remotePreviewTempPath()->endsWith("/doc.txt");
        },
        kWait));

    FileItem missing = provider->stat("/doc.txt");
    missing.setNameInFolder("/", "missing.txt");
    m_panel->preview(missing, false, provider);
    ASSERT_TRUE(waitForEntry("\t" + RemotePreviewPlan::failedNote));
    m_panel->preview(missing, false, provider);
    // Counted from before the rewrite: one fetch for the new doc.txt and two for the missing file,
    // because a failure is not remembered as loaded.
    EXPECT_EQ(m_panel->remoteFetchCount(), fetches + 3) << "a failed read is tried again";
}

TEST_F(PreviewPanelTest, AttributeRowsStopAfterTen)
{
    // The counts sit at and beyond the limit: 10 gives ten rows and no more; 11 gives ten and "+1
    // more"; 25 gives ten and "+15 more".
    for (const int count : {10, 11, 25}) {
        const QString path = write(QStringLiteral("attrs%1").arg(count), "x");
        for (int index = 0; index < count; ++index) {
            // Linux lets ordinary programs set attributes in the "user." namespace; a file system
            // without them skips the test.
            const QByteArray name = "user.a" + QByteArray::number(index);
            if (::setxattr(QFile::encodeName(path).constData(), name.constData(), "v", 1, 0) != 0)
                GTEST_SKIP() << "the file system keeps no user attributes";
        }
        showLocal(path);
        ASSERT_TRUE(waitForEntry("EXTENDED ATTRIBUTES")) << count;
        const QStringList entries = m_panel->infoEntries();
        const qsizetype section = entries.indexOf("EXTENDED ATTRIBUTES");
        // Takes everything up to the end of the list, so the attributes must be the last section.
        const QStringList rows = entries.mid(section + 1);
        EXPECT_EQ(rows.size(), count > 10 ? 11 : 10) << count;
        if (count > 10)
            EXPECT_EQ(rows.last(), QStringLiteral("...\t+%1 more").arg(count - 10));
    }
}

TEST_F(PreviewPanelTest, AFetchOvertakenByAnotherItemLeavesNothing)
{
    auto provider = std::make_shared<test::FaultyMemoryProvider>();
    provider->addFile("/first.txt", QByteArray(300'000, 'f'));
    provider->addFile("/second.txt", QByteArray(300'000, 's'));
    provider->setPieceBytes(4096);
    {
        // Neither fetch can run while the pool is held, so the second item overtakes the first for
        // certain. The count of 2 shows that fetches are counted when they are asked for.
        test::HeldIoPool held;
        m_panel->preview(provider->stat("/first.txt"), false, provider);
        m_panel->preview(provider->stat("/second.txt"), false, provider);
        EXPECT_EQ(m_panel->remoteFetchCount(), 2);
    }
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::quickLook));
    ASSERT_TRUE(m_panel->remotePreviewTempPath());
    EXPECT_TRUE(m_panel->remotePreviewTempPath()->endsWith("/second.txt"));
    const QDir copies(m_dir.path() + "/" + RemotePreviewPlan::copyFolderName);
    // The overtaken fetch may clean up after the second file is shown, so the test waits until one
    // copy folder is left.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return copies.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1; }, kWait));
}

TEST_F(PreviewPanelTest, RemoteIconsAndRows)
{
    auto provider = std::make_shared<test::FaultyMemoryProvider>();
    FileItem folder;
    folder.setNameInFolder("/srv", "dir");
    folder.setDirectory(true);
    m_panel->preview(folder, false, provider);
    EXPECT_EQ(m_panel->iconName(), QStringLiteral("folder"));
    EXPECT_FALSE(m_panel->infoEntries().contains("PREVIEW"));
    EXPECT_TRUE(m_panel->infoEntries().contains("Kind:\tFolder"));
    // The parent entry is shown as the folder it leads to, here "srv", and has only the four rows
    // known without a listing.
    m_panel->preview(FileItem::parentDirectoryEntry("/srv"), false, provider);
    EXPECT_EQ(m_panel->iconName(), QStringLiteral("folder"));
    EXPECT_EQ(m_panel->infoEntries(),
              (QStringList{"GENERAL", "Name:\tsrv", "Kind:\tFolder", "Full Path:\t/srv"}));
    FileItem bare;
    bare.setNameInFolder("/srv", "README");
    // The name has no extension and the size is beyond what is read as text, so no fetch is
    // started and the note stands at once.
    bare.setSize(300'000);
    m_panel->preview(bare, false, provider);
    EXPECT_EQ(m_panel->iconName(), QStringLiteral("application-octet-stream"));
    EXPECT_EQ(m_panel->infoEntries().mid(m_panel->infoEntries().size() - 2),
              (QStringList{"PREVIEW", "\t" + RemotePreviewPlan::noPreviewNote}));
}

TEST_F(PreviewPanelTest, OpaqueAndTranslucentThemes)
{
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    m_panel->applyTheme(*m_themes.currentTheme());
    const bool modernOpaque = m_themes.currentTheme()->preferredAppearance().has_value();
    // A theme with a preferred appearance is opaque and needs no backdrop; one without lets the
    // backdrop show.
    EXPECT_EQ(m_panel->backdrop()->isHidden(), modernOpaque);
    for (const std::shared_ptr<const Theme>& theme : m_themes.availableThemes()) {
        m_panel->applyTheme(*theme);
        // One more pixel of width makes the panel lay itself out again under each theme.
        m_panel->resize(m_panel->width() + 1, m_panel->height());
        const bool opaque = theme->preferredAppearance().has_value();
        EXPECT_EQ(m_panel->backdrop()->isHidden(), opaque) << theme->id().toStdString();
        if (opaque) {
            EXPECT_EQ(m_panel->headerView()->palette().color(QPalette::Window),
                      theme->headerBackgroundColor());
        }
    }
}

// The text view takes the colours of the theme the panel already holds.
TEST_F(PreviewPanelTest, ATextPreviewTakesTheThemesColours)
{
    // The theme is applied before the text view has anything to show, so its colours must come
    // from the theme the panel kept.
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    m_panel->applyTheme(*m_themes.currentTheme());
    showLocal(write("plain.txt", "hello\n"));
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::text));
    const QPalette text = m_panel->textView()->palette();
    EXPECT_EQ(text.color(QPalette::Base), m_themes.currentTheme()->backgroundColor());
    EXPECT_EQ(text.color(QPalette::Text), m_themes.currentTheme()->foregroundColor());
}

// --- the panel in the main window ---

class PreviewWindowTest : public test::PaneFixture
{
protected:
    // Makes f00.txt to f11.txt; the zero padding keeps the order by name the same as the order by
    // number.
    PreviewWindowTest()
    {
        QDir home(m_home.path());
        for (int index = 0; index < 12; ++index) {
            QFile file(home.filePath(QStringLiteral("f%1.txt").arg(index, 2, 10, QLatin1Char('0'))));
            file.open(QIODevice::WriteOnly);
            file.write("text");
        }
    }

    // The caller owns the window and must let it go before the fixture's theme and activity
    // managers are destroyed; a local variable in the test does that.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto window = std::make_unique<MainWindow>(windowServices(m_themes, m_activities));
        window->resize(1200, 700);
        showListed(*window);
        return window;
    }

    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
};

TEST_F(PreviewWindowTest, ToggleWidthRetroAndStartUp)
{
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    m_defaults.set("previewWidth", 300.0);
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    EXPECT_FALSE(body.isPreviewVisible());
    body.showPreview();
    ASSERT_TRUE(body.isPreviewVisible());
    EXPECT_EQ(m_defaults.boolValue("previewVisible"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return body.previewSlot()->width() == 300; }, kWait));
    // The last section is the preview. Resizing it from 300 to 250 gives the hiding below a new
    // width to store.
    body.mainSplitView()->setSizes({0, 1200 - 250, 250});
    body.showPreview();
    EXPECT_FALSE(body.isPreviewVisible()) << "showing a shown preview hides it";
    EXPECT_EQ(m_defaults.doubleValue("previewWidth"), 250.0);
    // Hiding also clears the panel, so it holds no item while out of sight.
    EXPECT_FALSE(body.previewPanel().currentItem());

    body.togglePreview();
    ASSERT_TRUE(body.isPreviewVisible());
    // The retro theme hides the preview without touching the stored preference, so going back to
    // the modern theme brings it back. A request to show it in between has no effect.
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    EXPECT_FALSE(body.isPreviewVisible());
    EXPECT_EQ(m_defaults.boolValue("previewVisible"), true) << "the preference survives the retro theme";
    body.showPreview();
    EXPECT_FALSE(body.isPreviewVisible());
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    EXPECT_TRUE(body.isPreviewVisible());

    // A new window shares only the stored defaults and the theme with the old one, so its visible
    // preview must come from the preference.
    window.reset();
    auto again = openWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->dualPaneController().isPreviewVisible(); }, kWait));
}

TEST_F(PreviewWindowTest, DraggingTheDividerStoresTheWidth)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    body.showPreview();
    QSplitter& split = *body.mainSplitView();
    // With no width stored, the preview opens at 280.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.previewSlot()->width() == 280; }, kWait));
    // In a QSplitter, handle 2 lies between sections 1 and 2, so it is the divider just before the
    // preview.
    QSplitterHandle* handle = split.handle(2);
    const QPoint middle(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(handle, middle - QPoint(40, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(40, 0));
    // The exact width is left open, as the splitter may limit the move. What counts is that it
    // changed and that the stored value equals it.
    ASSERT_NE(body.previewSlot()->width(), 280);
    EXPECT_EQ(m_defaults.doubleValue("previewWidth"), double(body.previewSlot()->width()));
}

TEST_F(PreviewWindowTest, RetroThemeAtStartUpHoldsThePreviewBack)
{
    m_defaults.set("previewVisible", true);
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    // Gives any showing queued at start-up its chance to run, so that a hidden preview means it
    // was held back.
    QCoreApplication::processEvents();
    EXPECT_FALSE(body.isPreviewVisible());
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    EXPECT_TRUE(body.isPreviewVisible());
}

TEST_F(PreviewWindowTest, CloseButtonHidesThePreview)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    body.togglePreview();
    ASSERT_TRUE(body.isPreviewVisible());
    body.previewPanel().closeButton()->click();
    EXPECT_FALSE(body.isPreviewVisible());
    // Closing by the button is the user's choice and is stored, unlike the hiding done by a retro
    // theme.
    EXPECT_EQ(m_defaults.boolValue("previewVisible"), false);
}

TEST_F(PreviewWindowTest, CursorRunsPreviewOnceItRests)
{
    // Ending a pause moves the clock on, so a live relisting of the home folder
    // (written to by the window's stores) waits once instead of without end.
    test::ManualPauses pauses(&m_clock);
    // Set before the window is opened, so that the pauses it takes are the ones this test ends by
    // hand.
    m_pause = pauses.pause();
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    body.showPreview();
    // Ends the pauses left from start-up, so that those pending later come from the cursor moves.
    pauses.endAll();
    PaneManager& pane = body.activePaneManager();
    const int first = rowOf(pane, "f00.txt");
    ASSERT_GE(first, 0);
    for (int step = 0; step < 10; ++step)
        pane.setCursorIndex(first + step);
    ASSERT_GE(pauses.pendingCount(), 1);
    const QString before
        = body.previewPanel().currentItem() ? body.previewPanel().currentItem()->name() : QString();
    EXPECT_NE(before, QStringLiteral("f09.txt"));
    // Ends the older pauses one by one and leaves the newest. Each belongs to a cursor position
    // already left, so none may change the preview.
    while (pauses.pendingCount() > 1)
        pauses.endOldest();
    EXPECT_EQ(body.previewPanel().currentItem() ? body.previewPanel().currentItem()->name() : QString(),
              before)
        << "only the last rest previews";
    // The pause of the last move, to first + 9, is the one that previews f09.txt.
    pauses.endOldest();
    ASSERT_TRUE(body.previewPanel().currentItem());
    EXPECT_EQ(body.previewPanel().currentItem()->name(), QStringLiteral("f09.txt"));
    // If a pause is still pending, it must be 200 long; with none the check passes.
    EXPECT_EQ(pauses.pending().empty() ? 200 : pauses.pending().back().count(), 200);
}

TEST_F(PreviewPanelTest, LocalFilesShowWhileEveryIoThreadIsHeld)
{
    const QString text = write("notes.txt", "hello");
    // Holds the general I/O threads, as slow transfers might. Local previews run on a pool of
    // their own and must not wait for them.
    test::HeldIoPool held;
    showLocal(text);
    ASSERT_TRUE(waitFor(PreviewPanel::Shown::text));
    EXPECT_EQ(m_panel->shownText(), QStringLiteral("hello"));
}

// A FIFO, socket or device shows the Part's failure views at once: the
// information with a Kind row naming it, or the hex view's read error.
class PreviewPanelSpecialFileTest : public PreviewPanelTest,
                                    public ::testing::WithParamInterface<test::SpecialFile>
{
};

TEST_P(PreviewPanelSpecialFileTest, ShowsWhatItIsWithoutReadingIt)
{
    test::TempDir dir;
    const QString path = GetParam().make(dir);
    const QString kind = QString::fromUtf8(GetParam().kindText);
    // The suffix decides which view a regular file of that name would get, and so which form the
    // failure takes.
    const QString suffix = QFileInfo(path).suffix();

    showLocal(path);

    if (suffix == QLatin1String("bin")) {
        ASSERT_TRUE(waitFor(PreviewPanel::Shown::hex));
        // The view appears before its message, so the test waits until there is some text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_panel->shownText().isEmpty(); }, kWait));
        EXPECT_EQ(m_panel->shownText(), QStringLiteral("Error reading file: Not a file: ") + path);
    } else if (suffix == QLatin1String("pdf")) {
        ASSERT_TRUE(waitFor(PreviewPanel::Shown::quickLook));
        QuickLookView* view = m_panel->quickLookView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->shown() == QuickLookView::Shown::info; }, kWait));
        // The kind stands on the second line; value() returns an empty string if the list is
        // shorter.
        EXPECT_EQ(view->infoLines().value(1), kind);
    } else {
        ASSERT_TRUE(waitForEntry("Kind:\t" + kind));
        EXPECT_TRUE(m_panel->infoEntries().contains("Full Path:\t" + path));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PreviewPanelSpecialFileTest, ::testing::ValuesIn(test::specialFiles()),
                         test::specialFileName);

TEST_F(PreviewPanelTest, AFifoNamedAsAFilmShowsItsInformationNotAPlayer)
{
    test::TempDir dir;
    // By its name alone the file would go to the player, so the panel must look at what it is
    // first.
    const QString path = dir.fifo(QStringLiteral("pipe.mp4"));
    showLocal(path);
    ASSERT_TRUE(waitForEntry("Kind:\tpipe"));
    EXPECT_EQ(m_panel->playerView(), nullptr);
}

TEST_F(PreviewPanelTest, SixtyRestsOnFifosHoldNoThreadAndAFolderStillLists)
{
    test::TempDir dir;
    QStringList fifos;
    // The last rest is on the text file, which shows its information.
    for (const char* name : {"pipe.bin", "pipe.pdf", "pipe.png", "pipe", "pipe.txt"})
        fifos.append(dir.fifo(QString::fromLatin1(name)));
    const QString folder = dir.mkdir(QStringLiteral("many"));
    for (int index = 0; index < 1000; ++index)
        dir.file(QStringLiteral("many/f%1").arg(index));

    // Five FIFOs in turn make twelve rounds; the last rest is 59 % 5 = 4, which is pipe.txt.
    for (int rest = 0; rest < 60; ++rest)
        showLocal(fifos[rest % fifos.size()]);
    ASSERT_TRUE(waitForEntry("Kind:\tpipe"));
    // Opening a FIFO for reading normally blocks until a writer comes. A single thread caught that
    // way would make this wait time out and return false.
    EXPECT_TRUE(previewPool()->waitForDone(kWait));

    // Lists a folder of 1000 files through the local provider afterwards and checks its first and
    // last names, to show that ordinary work still gets through.
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), folder);
    QCoro::waitFor(pane->refresh());
    EXPECT_GE(rowOf(*pane, QStringLiteral("f0")), 0);
    EXPECT_GE(rowOf(*pane, QStringLiteral("f999")), 0);
}

}  // namespace
