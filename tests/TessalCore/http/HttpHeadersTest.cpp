/*
 * Checks the rules for header names and values, and the list that HttpHeaders keeps. The two
 * static checks decide what may be written into a request head; the list compares names without
 * regard to case, may hold a name several times and keeps the order of adding.
 */
#include "TessalCore/http/HttpHeaders.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase
{
    const char* name;
    QByteArray value;
    bool valid;
};

class HttpHeaderValueTest : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(HttpHeaderValueTest, LineBreaksAndControlsAreRefused)
{
    EXPECT_EQ(HttpHeaders::isValidValue(GetParam().value), GetParam().valid);
}

// Bytes above 0x7f pass, so UTF-8 paths work, and tab is the one control character allowed. The
// Nul case gives its length, as the text would otherwise end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Values, HttpHeaderValueTest,
    ::testing::Values(ValueCase{"Plain", "/bucket/report 2024.pdf", true}, ValueCase{"Tab", "a\tb", true},
                      ValueCase{"Utf8", "/d\xc3\xa9j\xc3\xa0 vu", true}, ValueCase{"Empty", "", true},
                      ValueCase{"CarriageReturnLineFeed", "a\r\nX-Injected: 1", false},
                      ValueCase{"LineFeedOnly", "name\nHost: evil", false},
                      ValueCase{"CarriageReturnOnly", "name\r", false},
                      ValueCase{"Nul", QByteArray("a\0b", 3), false}, ValueCase{"Delete", "a\x7f", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpHeaderNameTest, NamesMustBeTokens)
{
    EXPECT_TRUE(HttpHeaders::isValidName("x-amz-copy-source"));
    EXPECT_FALSE(HttpHeaders::isValidName(""));
    EXPECT_FALSE(HttpHeaders::isValidName("Bad Name"));
    EXPECT_FALSE(HttpHeaders::isValidName("X-A\r\nX-B"));
    EXPECT_FALSE(HttpHeaders::isValidName("Colon:"));
}

TEST(HttpHeadersTest, LookUpIgnoresCaseAndKeepsOrder)
{
    HttpHeaders headers;
    headers.add("WWW-Authenticate", "Digest realm=\"a\"");
    headers.add("Content-Type", "text/plain");
    headers.add("www-authenticate", "Basic realm=\"a\"");

    EXPECT_EQ(headers.value("content-type"), "text/plain");
    EXPECT_EQ(headers.values("Www-Authenticate"),
              (QList<QByteArray>{"Digest realm=\"a\"", "Basic realm=\"a\""}));
    // Null, not just empty, which tells a missing field from one with an empty value.
    EXPECT_TRUE(headers.value("Location").isNull());

    // set() replaces the value and the spelling of the name, and remove() below drops both
    // challenge fields, which leaves one field.
    headers.set("CONTENT-TYPE", "application/xml");
    headers.remove("WWW-AUTHENTICATE");
    ASSERT_EQ(headers.fields().size(), 1);
    EXPECT_EQ(headers.fields().first().name, "CONTENT-TYPE");
    EXPECT_EQ(headers.fields().first().value, "application/xml");
}

}  // namespace
