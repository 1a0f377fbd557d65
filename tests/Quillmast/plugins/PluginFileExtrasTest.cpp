/*
 * Checks the hash, disk usage and metadata calls that plug-ins can make on files. The first test
 * lays out files, links and a tagged photo, lets a fixture script make all its calls on
 * activation, and compares the one JSON object it reports, where each named call holds either "ok"
 * or "error". The second calls the native hash directly and watches the memory of the process
 * while a very large file is read.
 */
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/plugins/PluginNative.h"

#include "TessalCore/process/ProcessRunner.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using test::PluginTestBed;

// Creates missing parent folders first. ASSERT_TRUE requires a function that returns void, and
// when it fails it leaves this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A baseline 1x1 grey JPEG: one Huffman code each for "no difference" and end of block.
QByteArray tinyJpeg()
{
    QByteArray jpeg = QByteArray::fromHex("FFD8FFDB004300");
    jpeg.append(QByteArray(64, '\x01'));
    jpeg.append(QByteArray::fromHex("FFC0000B080001000101011100"));
    const QByteArray oneCode = QByteArray::fromHex("01") + QByteArray(15, '\0') + QByteArray(1, '\0');
    jpeg.append(QByteArray::fromHex("FFC4001400") + oneCode);
    jpeg.append(QByteArray::fromHex("FFC4001410") + oneCode);
    jpeg.append(QByteArray::fromHex("FFDA000801010000003F00" "3F" "FFD9"));
    return jpeg;
}

// A missing name, or a call that ended in an error, gives an empty object, so the comparison that
// follows fails instead of this lookup.
QJsonObject ok(const QJsonObject& results, const char* name)
{
    return results.value(name).toObject().value("ok").toObject();
}

QString error(const QJsonObject& results, const char* name)
{
    return results.value(name).toObject().value("error").toString();
}

// Computes the expected digest with Qt in lower-case hex, the form in which the script's results
// must come.
QString digestText(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

class PluginFileExtrasTest : public ::testing::Test
{
protected:
    // The script does its work when it is activated, so a test must have its files in place before
    // it calls this.
    QJsonObject runExtras()
    {
        bed.installFixture("files", PluginTestBed::fixtureText("files/extras.js"));
        bed.discover();
        bed.approve("test.files", {"fileSystem.read", "fileSystem.write", "fileSystem.watch"});
        bed.activate("test.files");
        return bed.waitForResult("test.files");
    }

    PluginTestBed bed;
};

TEST_F(PluginFileExtrasTest, HashDuAndMetadataAnswerAsDocumented)
{
    const QString ssh = bed.home.path() + "/.ssh";
    writeFile(ssh + "/id_rsa", "secret key");
    writeFile(ssh + "/huge", {});
    // Gives the file an apparent size of 1 TiB without writing data; it later shows whether the
    // walk over the home counted it.
    ASSERT_EQ(::truncate(QFile::encodeName(ssh + "/huge").constData(), qint64(1) << 40), 0);
    writeFile(bed.work("a.txt"), "hello");
    writeFile(bed.work("empty.txt"), "");
    QDir().mkpath(bed.work("hollow"));
    writeFile(bed.work("tree/.hidden"), "abc");
    writeFile(bed.work("tree/sub/b.bin"), QByteArray(1000, 'x'));
    QDir().mkpath(bed.work("tree/sub/deeper"));
    ASSERT_TRUE(QFile::link(bed.work("a.txt"), bed.work("link-to-a")));
    ASSERT_TRUE(QFile::link(bed.work("tree"), bed.work("link-to-tree")));
    ASSERT_TRUE(QFile::link(bed.work("hollow"), bed.work("tree/folder-link")));
    // This link leads from an open folder into the restricted one; disk usage must count the link
    // and not what lies behind it.
    ASSERT_TRUE(QFile::link(ssh, bed.work("tree/ssh-link")));
    writeFile(bed.work("photo.jpg"), tinyJpeg());
    // The test needs exiftool to be installed. The '#' after Orientation makes it take 6 as the
    // raw value instead of a description.
    ProcessRequest tag;
    tag.program = "exiftool";
    tag.arguments = {"-q", "-overwrite_original", "-Make=Quillmast", "-ExposureTime=0.01", "-GPSLatitude=48.5",
                     "-GPSLatitudeRef=N", "-Orientation#=6", bed.work("photo.jpg")};
    ASSERT_TRUE(ProcessRunner::run(tag).succeeded());
    QFile photo(bed.work("photo.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    // The first 40 bytes still begin like a JPEG but break off early, for the case of an image
    // that cannot be read to its end.
    writeFile(bed.work("truncated.jpg"), photo.readAll().left(40));

    const QJsonObject r = runExtras();

    const QByteArray hello = "hello";
    // These three calls must all come out as SHA-256, whereas an unknown name, in hashCrc below,
    // is refused.
    for (const char* name : {"hashDefault", "hashNull", "hashNumber"})
        EXPECT_EQ(r.value(name).toObject().value("ok").toString(), digestText(hello, QCryptographicHash::Sha256)) << name;
    EXPECT_EQ(r.value("hashSha1").toObject().value("ok").toString(), digestText(hello, QCryptographicHash::Sha1));
    EXPECT_EQ(r.value("hashMd5").toObject().value("ok").toString(), digestText(hello, QCryptographicHash::Md5));
    EXPECT_EQ(r.value("hashSha384").toObject().value("ok").toString(), digestText(hello, QCryptographicHash::Sha384));
    EXPECT_EQ(r.value("hashSha512").toObject().value("ok").toString(), digestText(hello, QCryptographicHash::Sha512));
    EXPECT_EQ(r.value("hashEmpty").toObject().value("ok").toString(), digestText({}, QCryptographicHash::Sha256));
    EXPECT_EQ(r.value("hashLink").toObject().value("ok").toString(), digestText(hello, QCryptographicHash::Sha256));
    EXPECT_EQ(error(r, "hashCrc"), "Unsupported algorithm crc32 (use sha256, sha1, md5, sha384 or sha512)");
    EXPECT_EQ(error(r, "hashFolder"), "Not a file: tree");
    EXPECT_EQ(error(r, "hashMissing"), "Not a file: none.txt");
    for (const char* name : {"hashSsh", "duSsh", "metaSsh"})
        EXPECT_EQ(error(r, name), "Access denied: path is restricted for security") << name;

    EXPECT_EQ(ok(r, "duFile"), (QJsonObject{{"bytes", 5}, {"files", 1}, {"folders", 0}}));
    EXPECT_EQ(ok(r, "duEmpty"), (QJsonObject{{"bytes", 0}, {"files", 0}, {"folders", 0}}));
    // .hidden, b.bin and the two links (each its own size); sub and deeper; nothing through the links.
    const QJsonObject tree = ok(r, "duTree");
    EXPECT_EQ(tree.value("files").toInt(), 4);
    EXPECT_EQ(tree.value("folders").toInt(), 2);
    // The size of a symbolic link is the length of the path it stores, so the two links add the
    // byte lengths of their targets to the 3 and 1000 bytes of the files.
    EXPECT_EQ(tree.value("bytes").toInteger(), 3 + 1000 + bed.work("hollow").toUtf8().size() + ssh.toUtf8().size());
    // A link given as the starting point is followed and yields the same totals as the folder
    // itself; links met inside are not.
    EXPECT_EQ(ok(r, "duLinkedTree"), tree);
    // The home holds ~/.ssh with a terabyte file: the walk passes over it.
    const QJsonObject home = ok(r, "duHome");
    EXPECT_GE(home.value("files").toInt(), 7);
    // The limit is half the size of the huge file, so counting that file even once would exceed
    // it.
    EXPECT_LT(home.value("bytes").toInteger(), qint64(1) << 39);

    EXPECT_EQ(error(r, "metaMissing"), "Not found: none.txt");
    const QJsonObject text = ok(r, "metaText");
    EXPECT_EQ(text.value("DisplayName").toString(), "a.txt");
    EXPECT_EQ(text.value("FSSize").toInt(), 5);
    EXPECT_EQ(text.value("ContentType").toString(), "text/plain");
    EXPECT_TRUE(text.value("ContentModificationDate").toString().endsWith("Z"));
    // Image facts have a group before a dot, as in "TIFF.Make"; a text file must have none of
    // them.
    for (const QString& key : text.keys())
        EXPECT_FALSE(key.contains('.')) << key.toStdString();
    const QJsonObject photoKeys = ok(r, "metaPhoto");
    EXPECT_EQ(photoKeys.value("TIFF.Make").toString(), "Quillmast");
    EXPECT_EQ(photoKeys.value("Exif.ExposureTime").toDouble(), 0.01);
    EXPECT_EQ(photoKeys.value("GPS.Latitude").toDouble(), 48.5);
    EXPECT_EQ(photoKeys.value("Image.PixelWidth").toInt(), 1);
    EXPECT_EQ(photoKeys.value("Image.Orientation").toInt(), 6);
    EXPECT_EQ(photoKeys.value("Image.ColorModel").toString(), "Gray");
    // The damaged photo is no error: the facts about the file itself are still returned, and only
    // the image groups are absent.
    const QJsonObject truncated = ok(r, "metaTruncated");
    EXPECT_EQ(truncated.value("FSName").toString(), "truncated.jpg");
    for (const QString& key : truncated.keys())
        EXPECT_FALSE(key.contains('.')) << key.toStdString();
}

TEST_F(PluginFileExtrasTest, HashingAGibibyteKeepsMemoryFlat)
{
    const QString path = bed.work("big.bin");
    writeFile(path, {});
    // The file is extended, not written, so it reads as 2^30 zero bytes and its digest is a
    // constant.
    ASSERT_EQ(::truncate(path.toLocal8Bit().constData(), qint64(1) << 30), 0);
    // VmHWM is the peak resident size of the process, given in kB and hence multiplied by 1024. A
    // peak also catches memory that was taken and released again during the hash, which the
    // current size would miss.
    const auto resident = [] {
        QFile status("/proc/self/status");
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
        return qint64(0);
    };
    const qint64 before = resident();
    const QString digest = PluginNative::hash(path, "sha256");
    EXPECT_EQ(digest, "49bc20df15e412a64472421e13fe86ff1c5165e18b2afccf160d4dc19fe68a14");
    // The peak may grow by less than 64 MiB, a sixteenth of the file, so reading it whole into
    // memory would fail here.
    EXPECT_LT(resident() - before, qint64(64) << 20);
}

}  // namespace
