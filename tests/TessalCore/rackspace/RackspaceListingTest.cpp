/*
 * Pins how a JSON object listing becomes file items, which date texts are read, and how object
 * names map to addresses and segment references. The listing tests build a body with page(), run
 * it through readPage and compare namesOf() strings, so name, kind and path are checked together.
 * The date cases run from a parameter table, and the last two tests call the RackspaceObjectNames
 * functions directly on paths and references.
 */
#include "TessalCore/rackspace/RackspaceListing.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/rackspace/RackspaceObjectNames.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rackspaceListingTest {

namespace {

// Passed to readPage as the current time; it is far from the date in page(), so an item that took
// it in place of its own date would stand out.
const QDateTime kNow(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC);

QByteArray page(const QStringList& names, qint64 bytes = 0)
{
    QJsonArray entries;
    for (const QString& name : names)
        entries.append(
            QJsonObject{{"name", name}, {"bytes", bytes}, {"last_modified", "2014-01-15T16:41:49.390270"}});
    return QJsonDocument(entries).toJson();
}

// Yields the name and the path, with a slash after a directory's name: the marker a/sub/ listed
// below a/ gives "sub/ /a/sub/".
QStringList namesOf(const RackspaceListing::Page& listed)
{
    QStringList names;
    for (const FileItem& item : listed.items)
        names << item.name() + (item.isDirectory() ? QStringLiteral("/") : QString()) + QStringLiteral(" ")
                + item.path();
    return names;
}

TEST(RackspaceListingTest, NamesItemsBelowThePrefixAtEveryDepth)
{
    const RackspaceListing::Page listed
        = RackspaceListing::readPage(page({"photos/", "photos/2021/", "photos/2021/a.jpg", "photos/.thumbs"}),
                                     QStringLiteral("photos/"), kNow);
    EXPECT_EQ(
        namesOf(listed),
        (QStringList{"2021/ /photos/2021/", "2021/a.jpg /photos/2021/a.jpg", ".thumbs /photos/.thumbs"}));
    // The folder's own marker yields no item but still counts: four entries, three items. Paging
    // has to go by the raw entries, or a full page would look short.
    EXPECT_EQ(listed.entryCount, 4);
    EXPECT_EQ(listed.marker, QStringLiteral("photos/.thumbs"));
    EXPECT_EQ(listed.items.first().modificationDate(),
              QDateTime(QDate(2014, 1, 15), QTime(16, 41, 49, 390), Qt::UTC));
}

TEST(RackspaceListingTest, DropsNamesThatClimbOrSplitBelowTheFolder)
{
    // Every name here has a piece that is ".", ".." or empty, or holds a control character; one
    // such piece drops the whole entry.
    const QStringList crafted{"a/../../x", "a/./x", "a//x", "a/line\nfeed", "a/tab\tx", "a/.."};
    const RackspaceListing::Page listed = RackspaceListing::readPage(
        page(crafted + QStringList{"a/fine name", "a/sub/"}), QStringLiteral("a/"), kNow);
    EXPECT_EQ(namesOf(listed), (QStringList{"fine name /a/fine name", "sub/ /a/sub/"}));
    // From the root the same names climb as well.
    EXPECT_EQ(RackspaceListing::readPage(page(crafted), QString(), kNow).items.size(), 0);
}

TEST(RackspaceListingTest, AFolderPathWithoutSlashListsWhatFollowsTheSeparator)
{
    const RackspaceListing::Page listed
        = RackspaceListing::readPage(page({"docs/", "docs/a", "docs.bak"}), QStringLiteral("docs"), kNow);
    // The prefix is matched as plain text: docs/ leaves nothing and is dropped, docs/a loses its
    // separator, and docs.bak comes through as .bak with its full path.
    EXPECT_EQ(namesOf(listed), (QStringList{"a /docs/a", ".bak /docs.bak"}));
}

TEST(RackspaceListingTest, AMarkerWithBytesIsAFile)
{
    // A trailing slash alone makes no directory; the entry must also have zero bytes, and here it
    // has 5.
    EXPECT_FALSE(
        RackspaceListing::readPage(page({"photos/"}, 5), QString(), kNow).items.first().isDirectory());
}

TEST(RackspaceListingTest, RefusesWhatIsNoListOfObjects)
{
    try {
        // Valid JSON of the wrong shape gets a fixed message, while the cut body below passes on
        // the parser's own text.
        RackspaceListing::readPage("{\"a\": 1}", QString(), kNow);
        ADD_FAILURE() << "an object read as a listing";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Connection failed: The server's object list could not be read"));
    }
    try {
        RackspaceListing::readPage("[{\"name\": ", QString(), kNow);
        ADD_FAILURE() << "a cut body read as a listing";
    } catch (const TessalError& error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("unterminated object")))
            << error.errorDescription().toStdString();
    }
}

struct DateCase
{
    const char* text;
    std::optional<QDateTime> expected;
};

class RackspaceListingDateTest : public testing::TestWithParam<DateCase>
{
};

TEST_P(RackspaceListingDateTest, ReadsTheTwoFormsAndNothingElse)
{
    EXPECT_EQ(RackspaceListing::readDate(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

// Fractions come without a zone and are taken as UTC; whole seconds need Z or an offset, so
// 18:41:49+02:00 is 16:41:49 UTC. A mix of the two forms, month 13 and an empty text give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Forms, RackspaceListingDateTest,
    testing::Values(
        DateCase{"2014-01-15T16:41:49.390270",
                 QDateTime(QDate(2014, 1, 15), QTime(16, 41, 49, 390), Qt::UTC)},
        DateCase{"2014-01-15T16:41:49Z", QDateTime(QDate(2014, 1, 15), QTime(16, 41, 49), Qt::UTC)},
        DateCase{"2014-01-15T18:41:49+02:00", QDateTime(QDate(2014, 1, 15), QTime(16, 41, 49), Qt::UTC)},
        DateCase{"2014-01-15T16:41:49.390Z", std::nullopt}, DateCase{"2014-01-15T16:41:49", std::nullopt},
        DateCase{"2014-13-15T16:41:49Z", std::nullopt}, DateCase{"", std::nullopt},
        DateCase{"Wed, 15 Jan 2014 16:41:49 GMT", std::nullopt}));

TEST(RackspaceObjectNamesTest, RefusesDotPiecesAndEscapesEverythingElse)
{
    for (const char* path : {"/a/../b", "/..", "/a/./b", "/.", "/a/.."}) {
        try {
            RackspaceObjectNames::objectName(QString::fromLatin1(path));
            ADD_FAILURE() << path;
        } catch (const TessalError& error) {
            EXPECT_EQ(error.kind(), TessalError::Kind::invalidPath);
            EXPECT_EQ(error.path(), QString::fromLatin1(path));
        }
    }
    EXPECT_EQ(RackspaceObjectNames::objectName(QStringLiteral("/a/.b/..c")), QStringLiteral("a/.b/..c"));
    const QUrl url
        = RackspaceObjectNames::address(QUrl(QStringLiteral("https://h/v1/acct")),
                                        {QStringLiteral("files"), QStringLiteral("a%41b ?#+ü/x/")});
    // The percent sign is escaped too: a%41b becomes a%2541b, since a server decoding %41 would
    // look for aAb. Slashes stay as separators.
    EXPECT_EQ(url.toEncoded(), "https://h/v1/acct/files/a%2541b%20%3F%23%2B%C3%BC/x/");
    EXPECT_EQ(RackspaceObjectNames::lastComponent(url), QStringLiteral("x"));
}

TEST(RackspaceObjectNamesTest, TrustsOnlyReferencesOfTheFormItWrites)
{
    const QString container = QStringLiteral("files");
    EXPECT_EQ(RackspaceObjectNames::trustedSegmentPrefix(QStringLiteral("files_segments/v/big.mov/17/250/"),
                                                         container),
              QStringLiteral("v/big.mov/17/250/"));
    // The accepted form is the container plus _segments, a name, two numbers and a closing slash.
    // These references miss some part of it, such as the name before 17/250, or contain a ..
    // piece.
    for (const char* reference :
         {"files/v/big.mov/17/250/", "other_segments/v/17/250/", "files_segments/", "files_segments/v/",
          "files_segments/17/250/", "files_segments//17/250/", "files_segments/v/17/x/",
          "files_segments/v/17/250", "files_segments/../17/250/", "files_segments/a/../17/250/"})
        EXPECT_FALSE(RackspaceObjectNames::trustedSegmentPrefix(QString::fromLatin1(reference), container))
            << reference;
    // A segment is the prefix plus exactly eight digits; a lone 2 or a further piece is something
    // else.
    EXPECT_TRUE(
        RackspaceObjectNames::isSegmentOf(QStringLiteral("v/17/250/00000002"), QStringLiteral("v/17/250/")));
    EXPECT_FALSE(
        RackspaceObjectNames::isSegmentOf(QStringLiteral("v/17/250/2"), QStringLiteral("v/17/250/")));
    EXPECT_FALSE(RackspaceObjectNames::isSegmentOf(QStringLiteral("v/17/250/00000002/x"),
                                                   QStringLiteral("v/17/250/")));
}

}  // namespace

}  // namespace rackspaceListingTest
