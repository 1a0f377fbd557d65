/*
 * Feeds literal JSON to the DropboxAnswers functions, with no provider or server involved, and
 * checks what they make of it. Answers go in as parsed objects or raw bytes and come out as
 * optionals, so an unusable answer shows as an empty result rather than an exception. The last
 * test runs the other way: it turns keys and values into header bytes and parses them back. The
 * tests share no state and may run in any order.
 */
#include "TessalCore/cloud/DropboxAnswers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace dropboxAnswersTest {

namespace {

// A text that does not parse gives an empty object, so a typo in a literal looks like missing
// fields.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(DropboxAnswers, EntriesBecomeItemsOnlyWithTheirThreeTexts)
{
    struct Case
    {
        const char* entry;
        bool made;
    };
    // Each refused row breaks one rule: a text is absent, the name holds a slash or is "..", or
    // the path lacks its leading slash or has an empty component, as in "/x//a".
    const Case cases[]{
        {R"({".tag":"file","name":"a","path_display":"/A/a"})", true},
        {R"({".tag":"file","name":"a"})", false},
        {R"({".tag":"file","path_display":"/a"})", false},
        {R"({"name":"a","path_display":"/a"})", false},
        {R"({".tag":"file","name":"a/b","path_display":"/a/b"})", false},
        {R"({".tag":"file","name":"..","path_display":"/x/.."})", false},
        {R"({".tag":"file","name":"a","path_display":"a"})", false},
        {R"({".tag":"file","name":"a","path_display":"/x//a"})", false},
    };
    for (const Case& row : cases)
        EXPECT_EQ(DropboxAnswers::entry(json(row.entry)).has_value(), row.made) << row.entry;
}

TEST(DropboxAnswers, SizesTagsAndDatesReadAsThePartSays)
{
    const auto file = DropboxAnswers::entry(json(
        R"({".tag":"file","name":"a","path_display":"/a","size":12,"client_modified":"2015-05-12T15:50:38Z"})"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 12);
    EXPECT_FALSE(file->isDirectory());
    EXPECT_EQ(file->modificationDate(), QDateTime(QDate(2015, 5, 12), QTime(15, 50, 38), QTimeZone::utc()));
    // The entry carries one date, which serves for both.
    EXPECT_EQ(file->creationDate(), file->modificationDate());
    EXPECT_EQ(file->posixPermissions(), 0644);

    const auto folder = DropboxAnswers::entry(json(R"({".tag":"folder","name":".git","path_display":"/.git"})"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDirectory());
    EXPECT_EQ(folder->size(), 0);
    EXPECT_FALSE(folder->isHidden());

    // The expected result is worked out from the text's ending, so another readable form added
    // here needs that condition widened too.
    for (const char* date : {"2015-05-12T15:50:38.5Z", "2015-05-12T15:50:38", "yesterday", "2015-05-12T15:50:38+02:00"}) {
        const bool readable = QByteArray(date).endsWith("+02:00");
        EXPECT_EQ(DropboxAnswers::date(QJsonValue(QString::fromLatin1(date))).has_value(), readable) << date;
    }
    // An unknown tag still makes an item, treated as a file, and the negative size becomes 0.
    const auto odd = DropboxAnswers::entry(json(R"({".tag":"other","name":"a","path_display":"/a","size":-4})"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->isDirectory());
    EXPECT_EQ(odd->size(), 0);
}

TEST(DropboxAnswers, ListingPagesGiveACursorOnlyWhenMoreFollow)
{
    // The bare 4 is no object: it is dropped without failing the page, so two elements give one
    // item.
    const auto more = DropboxAnswers::page(R"({"entries":[{".tag":"file","name":"a","path_display":"/a"},4],"cursor":"c1","has_more":true})");
    ASSERT_TRUE(more);
    EXPECT_EQ(more->items.size(), 1);
    EXPECT_EQ(more->cursor, QStringLiteral("c1"));
    const auto last = DropboxAnswers::page(R"({"entries":[],"cursor":"c2","has_more":false})");
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->cursor);
    EXPECT_FALSE(DropboxAnswers::page(R"({"entries":{}})"));
    EXPECT_FALSE(DropboxAnswers::page("not json"));
}

TEST(DropboxAnswers, ErrorSummariesTellAbsenceFromOtherRefusals)
{
    EXPECT_TRUE(DropboxAnswers::isNotFound(R"({"error_summary":"path/not_found/.."})"));
    EXPECT_TRUE(DropboxAnswers::isNotFound(R"({"error_summary":"path_lookup/not_found/"})"));
    EXPECT_FALSE(DropboxAnswers::isNotFound(R"({"error_summary":"path/conflict/file/"})"));
    // The words are there but the body is not JSON, so they do not count.
    EXPECT_FALSE(DropboxAnswers::isNotFound("Error in call: path/not_found"));
}

TEST(DropboxAnswers, HeaderArgumentsAreCompactAsciiJson)
{
    struct Case
    {
        QString path;
        QByteArray argument;
    };
    const QList<Case> cases{
        {QStringLiteral("/plain.txt"), R"({"path":"/plain.txt"})"},
        {QStringLiteral("/\"q\"\\"), R"({"path":"/\"q\"\\"})"},
        {QStringLiteral("/tab\there"), R"({"path":"/tab\u0009here"})"},
        {QStringLiteral("/del\u007f"), R"({"path":"/del\u007f"})"},
        {QStringLiteral("/\u00e9"), R"({"path":"/\u00e9"})"},
        {QStringLiteral("/\U0001F600"), R"({"path":"/\ud83d\ude00"})"},
    };
    for (const Case& row : cases) {
        const QByteArray argument = DropboxAnswers::headerArgument({{QStringLiteral("path"), row.path}});
        EXPECT_EQ(argument, row.argument);
        EXPECT_EQ(QJsonDocument::fromJson(argument).object().value("path").toString(), row.path);
    }
    // The given order is kept. A QJsonObject would sort its keys and put "mode" first.
    EXPECT_EQ(DropboxAnswers::headerArgument({{QStringLiteral("path"), QStringLiteral("/a")},
                                              {QStringLiteral("mode"), QStringLiteral("add")}}),
              QByteArray(R"({"path":"/a","mode":"add"})"));
}

}  // namespace

}  // namespace dropboxAnswersTest
