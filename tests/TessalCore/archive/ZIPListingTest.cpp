#include "TessalCore/archive/ZIPListing.h"
#include "TessalCore/archive/ZipInfoListing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test::RecordingTool;
using test::TempDir;

const QDateTime kNow(QDate(2030, 1, 2), QTime(3, 4), Qt::LocalTime);

QHash<QString, ZIPEntry> parsed(const QByteArray& output)
{
    return ZipInfoListing::parse(output, kNow);
}

TEST(ZipInfoListing, KeepsEveryNameExactlyAndSkipsHeaderAndSummary)
{
    const QByteArray output
        = "Archive:  /tmp/x 1-Jan-20 10:00 fake.zip\n"
          "Zip file size: 1668 bytes, number of entries: 5\n"
          "-rw-r--r--  3.0 unx        2 tx        2 stor 26-Dec-17 11:53 a  b.txt\n"
          "-rw-r--r--  3.0 unx        7 tx        2 stor 26-Dec-17 11:53  lead.txt\n"
          "-rw-r--r--  3.0 unx        2 tx        2 stor 26-Dec-17 11:53 my files, old.txt\n"
          "drwxr-xr-x  3.0 unx        0 bx        0 stor 26-Dec-17 11:53 docs/\n"
          "-rw-r--r--  3.0 unx        2 tx        2 stor 26-Dec-17 11:53 ctl^Jx.txt\n"
          "-rw-r--r--  3.0 unx        2 tx        2 stor 26-Dec-17 11:53 del^?x\n"
          "-rw-r--r--  3.0 unx        2 tx        2 stor 26-Dec-17 11:53 \n"
          "5 files, 18 bytes uncompressed, 18 bytes compressed:  0.0%\n";
    const QHash<QString, ZIPEntry> entries = parsed(output);
    EXPECT_EQ(QSet<QString>(entries.keyBegin(), entries.keyEnd()),
              (QSet<QString>{"a  b.txt", " lead.txt", "my files, old.txt", "docs"}));
    EXPECT_EQ(entries.value(" lead.txt").uncompressedSize, 7);
    EXPECT_TRUE(entries.value("docs").isDirectory);
    EXPECT_EQ(entries.value("docs").permissions, 0755);
    EXPECT_EQ(entries.value("a  b.txt").modificationDate, QDateTime(QDate(2026, 12, 17), QTime(11, 53)));
}

TEST(ZipInfoListing, LaterLinesReplaceEarlierOnesAndBadValuesFallBack)
{
    const QHash<QString, ZIPEntry> entries = parsed("-rw-r--r--  3.0 unx  x tx 1 stor 23-Jan-15 10:30 same\n"
                                                    "-rw-------  3.0 unx  9 tx 1 stor 99-Foo-15 10:30 same\n"
                                                    "-rw-r--r--  3.0 unx  1 tx 1 stor 85-Feb-03 25:99 old\n");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.value("same").uncompressedSize, 9);
    EXPECT_EQ(entries.value("same").permissions, 0600);
    EXPECT_EQ(entries.value("same").modificationDate, kNow);
    EXPECT_EQ(entries.value("old").modificationDate, kNow);
    EXPECT_EQ(ZipInfoListing::date(u"23-Jan-15", u"10:30"), QDateTime(QDate(2023, 1, 15), QTime(10, 30)));
    EXPECT_EQ(ZipInfoListing::date(u"85-Feb-03", u"00:01"), QDateTime(QDate(1985, 2, 3), QTime(0, 1)));
}

struct PermissionCase
{
    const char* token;
    quint16 mode;
};

class ZipInfoPermissions : public testing::TestWithParam<PermissionCase>
{
};

TEST_P(ZipInfoPermissions, GrantOnlyWhatTheirLettersSay)
{
    EXPECT_EQ(ZipInfoListing::permissions(QString::fromLatin1(GetParam().token)), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipInfoPermissions,
                         testing::Values(PermissionCase{"-rw-r--r--", 0644},
                                         PermissionCase{"drwxr-xr-x", 0755},
                                         PermissionCase{"-rwsr-xr-t", 0755}, PermissionCase{"-rw-a--", 0644},
                                         PermissionCase{"-rwSr-Sr-T", 0644},
                                         PermissionCase{"?rw-------", 0600},
                                         PermissionCase{"-rwxrwxrwx+", 0777}));

// Archives made here with the real zip; zipinfo reads them under a German
// default locale, whose month names differ.
class ZIPListingReal : public testing::Test
{
protected:
    void SetUp() override
    {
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
    const QStringList names{QStringLiteral("a  b.txt"),          QStringLiteral(" lead.txt"),
                            QStringLiteral("my files, old.txt"), QStringLiteral("caf\u00e9.txt"),
                            PathCodec::decode("raw\xe9.txt"),    QStringLiteral("docs/inner.txt")};
    for (const QString& name : names)
        m_dir.file(QStringLiteral("src/") + name, "x");
    m_dir.file(PathCodec::decode("src/line\nfeed"), "x");
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-r", "-q", m_dir("a.zip"), "."}, m_dir("src")), 0);

    const QHash<QString, ZIPEntry> entries = ZIPListing().parseArchive(m_dir("a.zip"));
    QStringList expected = names;
    expected.append(QStringLiteral("docs"));
    QStringList keys = entries.keys();
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);
    const QDateTime written = entries.value(QStringLiteral("docs/inner.txt")).modificationDate;
    EXPECT_LE(std::abs(written.secsTo(QDateTime::currentDateTime())), 24 * 3600)
        << written.toString().toStdString();
}

TEST_F(ZIPListingReal, AFailedListingSaysWhy)
{
    RecordingTool quiet(QStringLiteral("zipinfo"), QStringLiteral("exit 9"));
    ArchiveTools tools;
    tools.zipinfo = quiet.program();
    try {
        ZIPListing(tools).parseArchive(m_dir("a[1].zip"));
        FAIL();
    } catch (const TessalError& error) {
        EXPECT_EQ(error.reason(), QStringLiteral("Failed to read ZIP: Unknown error"));
    }
    EXPECT_EQ(quiet.arguments(), (QStringList{"-l", m_dir("a[[]1].zip")}));
    try {
        ZIPListing().parseArchive(m_dir("missing.zip"));
        FAIL();
    } catch (const TessalError& error) {
        EXPECT_TRUE(error.reason().startsWith(QStringLiteral("Failed to read ZIP: "))) << error.what();
        EXPECT_GT(error.reason().size(), 20);
    }
}

struct EncryptionCase
{
    const char* body;
    bool encrypted;
};

class ZIPEncryptionStatus : public testing::TestWithParam<EncryptionCase>
{
};

TEST_P(ZIPEncryptionStatus, OnlyTheEncryptedStatusesCount)
{
    RecordingTool unzip(QStringLiteral("unzip"), QString::fromLatin1(GetParam().body));
    ArchiveTools tools;
    tools.unzip = unzip.program();
    EXPECT_EQ(ZIPListing(tools).checkEncryption(QStringLiteral("/x/-a?.zip")), GetParam().encrypted);
    EXPECT_EQ(unzip.arguments(), (QStringList{"-t", "-q", "/x/-a[?].zip"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZIPEncryptionStatus,
                         testing::Values(EncryptionCase{"exit 1", true}, EncryptionCase{"exit 5", true},
                                         EncryptionCase{"exit 82", true}, EncryptionCase{"exit 0", false},
                                         EncryptionCase{"exit 2", false},
                                         EncryptionCase{"kill -9 $$", false}));

TEST(ZIPEncryption, ARealEncryptedArchiveIsSeenAndAPlainOneIsNot)
{
    TempDir dir;
    dir.file(QStringLiteral("s.txt"), "secret");
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "-P", "pw", "enc.zip", "s.txt"}, dir.path()), 0);
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "plain.zip", "s.txt"}, dir.path()), 0);
    EXPECT_TRUE(ZIPListing().checkEncryption(dir("enc.zip")));
    EXPECT_FALSE(ZIPListing().checkEncryption(dir("plain.zip")));
}

}  // namespace
