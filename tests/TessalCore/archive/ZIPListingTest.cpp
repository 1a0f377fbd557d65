/*
 * Checks how ZIP archives are listed, at three levels: ZipCentralDirectory parses the raw bytes,
 * ZIPListing turns an archive file into entries keyed by path, and ZIPProvider reads members
 * through them. The archives are written by Python, zip or 7z, and some are then cut to damage
 * them. Expected values come from what was written, and failures are compared by the reason in the
 * TessalError.
 */
#include "TessalCore/archive/ZIPListing.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/archive/ZipCentralDirectory.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProviderResults.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test::TempDir;

// Python writes these with the central directory's fields as given: a name
// with a line feed, a link, an executable, a folder, a zip64 member and
// a member whose local header lies after the next one's.
const char* const kDirectoryWriter = R"(
import zipfile
with zipfile.ZipFile('d.zip', 'w') as z:
    def put(name, data, mode, host=3):
        i = zipfile.ZipInfo(name, (2024, 5, 6, 7, 8, 10))
        i.create_system = host
        i.external_attr = mode << 16
        z.writestr(i, data)
    put('raw\u00ff\n.txt', b'r', 0o100640)
    put('ln', b'raw', 0o120777)
    put('run.sh', b'#!', 0o100755)
    put('dir/', b'', 0o040700)
    put('dos.txt', b'dos', 0, 0)
    with z.open(zipfile.ZipInfo('big'), 'w', force_zip64=True) as f:
        f.write(b'0123456789')
    z.filelist.insert(0, z.filelist.pop())
)";

TEST(ZipCentralDirectory, ReadsEveryFieldAsTheArchiveStoresIt)
{
    TempDir dir;
    ASSERT_EQ(test::runPython(QString::fromLatin1(kDirectoryWriter), dir.path()), 0);
    const std::vector<ZIPEntry> entries = ZipCentralDirectory::read(test::readBytes(dir("d.zip")));
    // The entries follow the order of the directory and not of the data: the script writes "big"
    // last, then moves it to the front of the list, so it is entry 0 and the others each move up
    // by one.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].path, QStringLiteral("big"));
    EXPECT_EQ(entries[0].uncompressedSize, 10);
    // "big" was written after all the others, so its local header lies further on although it is
    // listed first.
    EXPECT_GT(entries[0].localHeaderOffset, entries[1].localHeaderOffset);
    EXPECT_EQ(entries[1].path, QStringLiteral("raw\u00ff\n.txt"));
    // The Unix mode sits in the upper 16 bits of the external attributes. Of 0o100640 only the
    // permission part 0640 is kept.
    EXPECT_EQ(entries[1].permissions, 0640);
    EXPECT_EQ(entries[1].localHeaderOffset, 0);
    // ZIP times carry no time zone and are read as local time. They count in steps of two seconds,
    // so an even 10 comes back unchanged.
    EXPECT_EQ(entries[1].modificationDate, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10), Qt::LocalTime));
    EXPECT_TRUE(entries[2].isSymlink);
    // The content of a link is its target, here the three bytes "raw".
    EXPECT_EQ(entries[2].uncompressedSize, 3);
    EXPECT_EQ(entries[3].permissions, 0755);
    EXPECT_FALSE(entries[3].isSymlink);
    // The trailing slash marks the folder and is removed from the path.
    EXPECT_EQ(entries[4].path, QStringLiteral("dir"));
    EXPECT_TRUE(entries[4].isDirectory);
    EXPECT_EQ(entries[4].permissions, 0700);
    // This member was written with host 0 instead of 3, so it gets the default 0644 and not a mode
    // from its attributes.
    EXPECT_EQ(entries[5].permissions, 0644);
    EXPECT_FALSE(entries[5].isDirectory);
    for (const ZIPEntry& entry : entries)
        EXPECT_FALSE(entry.isEncrypted) << entry.path.toStdString();
}

// The directory lists "big" first though its local header comes last: each
// member is still read from its own header.
TEST(ZipCentralDirectory, MembersPairWithTheirLocalHeadersWhateverTheDirectorysOrder)
{
    TempDir dir;
    ASSERT_EQ(test::runPython(QString::fromLatin1(kDirectoryWriter), dir.path()), 0);
    ZIPProvider provider(dir("d.zip"));
    provider.connect();
    EXPECT_EQ(provider.read(QStringLiteral("/big")), QByteArray("0123456789"));
    EXPECT_EQ(provider.read(QStringLiteral("/raw\u00ff\n.txt")), QByteArray("r"));
    EXPECT_EQ(provider.read(QStringLiteral("/run.sh")), QByteArray("#!"));
    EXPECT_EQ(provider.read(QStringLiteral("/dos.txt")), QByteArray("dos"));
    // The mode from the central directory has to come through the provider unchanged.
    EXPECT_EQ(provider.stat(QStringLiteral("/run.sh")).posixPermissions(), 0755);
}

// Archives made here with the real zip; zipinfo reads them under a German
// default locale, whose month names differ.
class ZIPListingReal : public testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the current default so that TearDown() can put it back; the default locale is
        // shared by the whole process and would otherwise leak into later tests.
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    }
    void TearDown() override
    {
        QLocale::setDefault(m_previous);
        ::unsetenv("LC_ALL");
    }

    TempDir m_dir;
    QLocale m_previous;
};

TEST_F(ZIPListingReal, ListsTheExactNamesOfARealArchive)
{
    // These names would break a parser that splits on spaces or trims lines: a double space, a
    // leading space, a comma. One holds a byte that is not valid UTF-8, and one lies in a folder.
    const QStringList names{QStringLiteral("a  b.txt"),          QStringLiteral(" lead.txt"),
                            QStringLiteral("my files, old.txt"), QStringLiteral("caf\u00e9.txt"),
                            PathCodec::decode("raw\xe9.txt"),    QStringLiteral("docs/inner.txt")};
    for (const QString& name : names)
        m_dir.file(QStringLiteral("src/") + name, "x");
    m_dir.file(PathCodec::decode("src/line\nfeed"), "x");
    // Running inside "src" with "." keeps that folder out of the stored names.
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-r", "-q", m_dir("a.zip"), "."}, m_dir("src")), 0);

    const QHash<QString, ZIPEntry> entries = ZIPListing().parseArchive(m_dir("a.zip"));
    QStringList expected = names;
    // Recursing with -r stores the folder itself as an entry of its own.
    expected.append(QStringLiteral("docs"));
    expected.append(QStringLiteral("line\nfeed"));
    QStringList keys = entries.keys();
    // QHash returns its keys in no fixed order, so both lists are sorted before the comparison.
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);
    const QDateTime written = entries.value(QStringLiteral("docs/inner.txt")).modificationDate;
    // A day of slack absorbs any time zone offset but would still reveal a wrong month or year.
    EXPECT_LE(std::abs(written.secsTo(QDateTime::currentDateTime())), 24 * 3600)
        << written.toString().toStdString();
}

TEST_F(ZIPListingReal, AFailedListingSaysWhy)
{
    m_dir.file(QStringLiteral("src/a.txt"), QByteArray(5000, 'a'));
    // With -0 the 5000 bytes are stored uncompressed, so a cut at 4000 falls inside the member's
    // data.
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "-0", m_dir("a.zip"), "a.txt"}, m_dir("src")), 0);
    const QByteArray whole = test::readBytes(m_dir("a.zip"));
    // Without a comment the end record is 22 bytes long, so cutting 30 destroys it. The third row
    // keeps the record but removes the 40 bytes before it: the directory it describes would now
    // end 40 bytes past the start of the record, which is 18 bytes past the end of the file.
    const struct
    {
        QByteArray content;
        const char* reason;
    } cases[] = {
        {whole.left(whole.size() - 30), "Failed to read ZIP: End of central directory not found"},
        {whole.left(4000), "Failed to read ZIP: End of central directory not found"},
        {whole.left(whole.size() - 22 - 40) + whole.right(22),
         "Failed to read ZIP: Central directory is out of bounds"},
        {QByteArray(300, 'x'), "Failed to read ZIP: End of central directory not found"},
    };
    for (const auto& row : cases) {
        const QString path = m_dir.file(QStringLiteral("broken.zip"), row.content);
        const TessalError error = test::errorOf([&] { ZIPListing().parseArchive(path); });
        EXPECT_EQ(error.reason(), QString::fromLatin1(row.reason));
    }
    const TessalError missing = test::errorOf([&] { ZIPListing().parseArchive(m_dir("missing.zip")); });
    // The system's own wording may vary, so only the prefix and the path are checked.
    EXPECT_TRUE(missing.reason().startsWith(QStringLiteral("Failed to read ZIP: "))) << missing.what();
    EXPECT_TRUE(missing.reason().contains(m_dir("missing.zip"))) << missing.what();
}

TEST(ZIPEncryption, ARealEncryptedArchiveIsSeenAndAPlainOneIsNot)
{
    TempDir dir;
    dir.file(QStringLiteral("s.txt"), "secret");
    // Covers both common kinds of ZIP encryption: the traditional one made by zip -P, and AES-256
    // made by 7z.
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "-P", "pw", "enc.zip", "s.txt"}, dir.path()), 0);
    ASSERT_EQ(test::runTool(QStringLiteral("7z"),
                            {"a", "-tzip", "-mem=AES256", "-ppw", "-bd", "aes.zip", "s.txt"}, dir.path()),
              0);
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "plain.zip", "s.txt"}, dir.path()), 0);
    // One encrypted member among plain ones makes the archive encrypted.
    dir.file(QStringLiteral("o.txt"), "open");
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "aes.zip", "o.txt"}, dir.path()), 0);
    EXPECT_TRUE(ZIPListing().checkEncryption(dir("enc.zip")));
    EXPECT_TRUE(ZIPListing().checkEncryption(dir("aes.zip")));
    EXPECT_FALSE(ZIPListing().checkEncryption(dir("plain.zip")));
    // A missing archive counts as not encrypted here and raises no error, while parseArchive()
    // throws for one.
    EXPECT_FALSE(ZIPListing().checkEncryption(dir("missing.zip")));
}

}  // namespace
