#include "TessalCore/http/SafeXmlReader.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeXmlReaderTest, ResolvesNamespacesAndStandsOnTheRoot)
{
    SafeXmlReader xml(R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:"><D:response><D:href>/a%20b</D:href></D:response></D:multistatus>)");
    ASSERT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    QXmlStreamReader& reader = xml.reader();
    EXPECT_EQ(reader.name(), QStringLiteral("multistatus"));
    EXPECT_EQ(reader.namespaceUri(), QStringLiteral("DAV:"));
    ASSERT_TRUE(reader.readNextStartElement());
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.namespaceUri(), QStringLiteral("DAV:"));
    EXPECT_EQ(reader.readElementText(), QStringLiteral("/a%20b"));
}

struct RefusedCase
{
    const char* name;
    QByteArray xml;
};

class SafeXmlReaderRefusedTest : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(SafeXmlReaderRefusedTest, FailsWithoutYieldingEntityText)
{
    SafeXmlReader xml(GetParam().xml);
    QXmlStreamReader& reader = xml.reader();
    QString text;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        text += reader.text();
    }
    EXPECT_TRUE(reader.hasError());
    EXPECT_FALSE(text.contains(QStringLiteral("root:")));
    EXPECT_FALSE(text.contains(QStringLiteral("lollol")));
}

INSTANTIATE_TEST_SUITE_P(Documents, SafeXmlReaderRefusedTest,
                         ::testing::Values(RefusedCase{"ExternalEntity", R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><r>&x;</r>)"},
                                           RefusedCase{"EntityExpansion", R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]><r>&d;</r>)"},
                                           RefusedCase{"PlainDoctype", R"(<!DOCTYPE html><html/>)"},
                                           RefusedCase{"UndeclaredEntity", R"(<r>&x;</r>)"},
                                           RefusedCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeXmlReaderTest, TheRefusalSaysWhy)
{
    SafeXmlReader xml("<!DOCTYPE r><r/>");
    EXPECT_EQ(xml.errorString(), QStringLiteral("XML with a document type declaration is refused"));
}

}  // namespace
