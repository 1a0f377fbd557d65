/*
 * Feeds fixed text to the listing readers and checks the entries they build, without running a
 * tool or opening an archive. TarListing is tested for how it turns stored names into keys, and
 * the lsar and 7z readers for whole listings, including fields that are absent or unreadable.
 * Entries come back in a hash keyed by path, so the tests look them up by name and do not depend
 * on order.
 */
#include "TessalCore/archive/LsarListing.h"
#include "TessalCore/archive/SevenZipListing.h"
#include "TessalCore/archive/TarListing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/support/ProviderResults.h"

#include <gtest/gtest.h>

namespace {

// A fixed time in place of the clock, unlike the dates in the listings, so an entry that took the
// fallback can be recognised.
const QDateTime kNow(QDate(2030, 1, 2), QTime(3, 4), Qt::UTC);

QDateTime epochPlus(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

TEST(TarListing, KeysDropTheLeadingAndTrailingSlashesAndDots)
{
    // Only the ends are trimmed: ".//./b/" becomes "b", but the double slash inside "a//b" stays.
    // A name made of nothing but dots and slashes gives an empty key.
    for (const auto& [name, key] :
         {std::pair{"/./a", "a"}, {".//./b/", "b"}, {"a//b", "a//b"}, {".", ""}, {"/.", ""}, {"./x/", "x"}})
        EXPECT_EQ(TarListing::normalize(QString::fromLatin1(name)), QString::fromLatin1(key)) << name;
}

TEST(LsarListing, RefusesAnythingButAnObjectWithAListOfMembers)
{
    // One member that is no object spoils the whole listing, even after a good one, as in the last
    // case.
    for (const char* json : {"", "[]", "{}", R"({"lsarContents": {}})", R"({"lsarContents": [1]})",
                             R"({"lsarContents": [{}, "x"]})"}) {
        const TessalError error = test::errorOf([&] { LsarListing::parse(json, kNow); });
        EXPECT_EQ(error.reason(), QStringLiteral("Invalid lsar JSON output")) << json;
    }
    EXPECT_TRUE(LsarListing::parse(R"({"lsarContents": []})", kNow).entries.isEmpty());
}

TEST(LsarListing, ReadsEachMemberWithItsFallbacks)
{
    const LsarListing listing = LsarListing::parse(R"({
        "lsarProperties": {"XADIsEncrypted": 1},
        "lsarContents": [
            {"XADFileName": "docs/", "XADIsDirectory": 1, "XADIndex": 0},
            {"XADFileName": "a.txt", "XADFileSize": 12, "XADPosixPermissions": 33188, "XADIsEncrypted": 1,
             "XADLastModificationDate": 60, "XADIndex": 1},
            {"XADFileName": "b.txt", "XADLastModificationDate": "2026-12-17 14:59:06 +0000", "XADIndex": "2"},
            {"XADFileName": ""},
            {"XADFileSize": 5}
        ]})",
                                                   kNow);
    EXPECT_EQ(listing.isEncrypted, true);
    // Five members are given, but the one with an empty name and the one with no name are dropped.
    ASSERT_EQ(listing.entries.size(), 3);
    // The key has lost the trailing slash of "docs/".
    const ArchiveEntry docs = listing.entries.value("docs");
    EXPECT_TRUE(docs.isDirectory);
    EXPECT_EQ(docs.permissions, 0755);
    EXPECT_EQ(docs.index, 0);
    const ArchiveEntry a = listing.entries.value("a.txt");
    EXPECT_EQ(a.size, 12);
    // 33188 is 0100644 in octal; the file type bits are cut off, which leaves 0644.
    EXPECT_EQ(a.permissions, 0644);
    EXPECT_TRUE(a.isEncrypted);
    // The number counts seconds, so 60 becomes 60000 milliseconds.
    EXPECT_EQ(a.modificationDate, epochPlus(60000));
    const ArchiveEntry b = listing.entries.value("b.txt");
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.permissions, 0644);
    // A date given as text is not read, and the time passed to parse takes its place. In the same
    // way the index "2", being text, leaves the entry without one.
    EXPECT_EQ(b.modificationDate, kNow);
    EXPECT_FALSE(b.index);
}

TEST(SevenZipListing, ReadsTheTechnicalListing)
{
    // The block above the row of ten dashes describes the archive itself and must not become an
    // entry. Without that row, as in the last check, nothing is listed.
    const QByteArray output = "Listing archive: e.7z\n\n--\nPath = e.7z\nType = 7z\n\n----------\n"
                              "Path = docs\nSize = 0\nModified = 2026-12-17 14:59:06.9780573\n"
                              "Attributes = D drwxr-x---\nEncrypted = -\n\n"
                              "Path = docs/a.txt\nSize = 8\nModified = 2026-12-17 14:59:06.9260573\n"
                              "Attributes = A -rw-r--r--\nEncrypted = +\n\n"
                              "Path = plain\nSize = x\nAttributes = A\n";
    const QHash<QString, ArchiveEntry> entries = SevenZipListing::parse(output);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries.value("docs").isDirectory);
    // The letters rwx, r-x and --- give 7, 5 and 0.
    EXPECT_EQ(entries.value("docs").permissions, 0750);
    EXPECT_EQ(entries.value("docs/a.txt").size, 8);
    EXPECT_TRUE(entries.value("docs/a.txt").isEncrypted);
    // The fraction .9260573 is dropped, and the time is taken as local time.
    EXPECT_EQ(entries.value("docs/a.txt").modificationDate, QDateTime(QDate(2026, 12, 17), QTime(14, 59, 6)));
    EXPECT_EQ(entries.value("plain").size, 0);
    EXPECT_EQ(entries.value("plain").permissions, 0644);
    EXPECT_TRUE(SevenZipListing::parse("Path = x\n").isEmpty());
}

}  // namespace
