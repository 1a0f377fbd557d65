#include "Quillmast/model/search/SearchableText.h"

#include "tests/Quillmast/search/TestPdf.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchableTextTest, APdfGivesItsTextThroughTheTool)
{
    test::TempDir dir;
    const std::optional<QString> text
        = SearchableText::read(dir.file(QStringLiteral("paper.PDF"), test::pdfShowing("hello needle pdf")));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("hello needle pdf"))) << text->toStdString();
    EXPECT_FALSE(SearchableText::read(dir.file(QStringLiteral("broken.pdf"), "%PDF-1.4 not really")));
}

TEST(SearchableTextTest, LimitsFollowTheKindOfFile)
{
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("a.txt")), 10'000'000);
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("a.pdf")), 50'000'000);
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("A.XLSX")), 50'000'000);
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("noext")), 10'000'000);
}

TEST(SearchableTextTest, TextIsUtf8ElseLatinOne)
{
    test::TempDir dir;
    EXPECT_EQ(SearchableText::read(dir.file(QStringLiteral("u.txt"), "caf\xc3\xa9")),
              QStringLiteral("caf\u00e9"));
    EXPECT_EQ(SearchableText::read(dir.file(QStringLiteral("l.txt"), "caf\xe9")),
              QStringLiteral("caf\u00e9"));
    EXPECT_FALSE(SearchableText::read(dir.mkdir(QStringLiteral("folder"))));
}

}  // namespace
