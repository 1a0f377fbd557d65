/*
 * Checks how files are turned into text to search: which size limit a name gets, which files give
 * text, and how their bytes are decoded. A name's last extension picks one of two limits, and
 * read() gives no value for a file that is too large, is not a regular file, cannot be parsed or
 * is turned away by a prefilter. The tests go through the different entry points, taking the size
 * from the caller, from the file's status or from neither, and expect the same answer from each.
 * Every file lives in a temporary folder made by the test itself.
 */
#include "Quillmast/model/search/SearchableText.h"

#include "Quillmast/model/search/ContentPrefilter.h"

#include "tests/Quillmast/search/TestPdf.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace {

TEST(SearchableTextTest, APdfGivesItsTextThroughTheTool)
{
    test::TempDir dir;
    const std::optional<QString> text
        = SearchableText::read(dir.file(QStringLiteral("paper.PDF"), test::pdfShowing("hello needle pdf")));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("hello needle pdf"))) << text->toStdString();
    // The header alone is not enough: a file that merely starts like a PDF gives no value, not an
    // empty text.
    EXPECT_FALSE(SearchableText::read(dir.file(QStringLiteral("broken.pdf"), "%PDF-1.4 not really")));
}

TEST(SearchableTextTest, LimitsFollowTheKindOfFile)
{
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("a.txt")), 10'000'000);
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("a.pdf")), 50'000'000);
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("A.XLSX")), 50'000'000);
    EXPECT_EQ(SearchableText::limitFor(QStringLiteral("noext")), 10'000'000);
}

// The kind is the name's last extension only: a folder's dot or an
// extension further in makes no document.
TEST(SearchableTextTest, TheKindComesFromTheLastExtensionOfTheName)
{
    struct Case
    {
        const char* path;
        qint64 limit;
    };
    // A name such as ".pdf" counts as a document although nothing stands before the dot, while
    // "file." has an empty extension and gets the text limit.
    for (const Case& c : {Case{"/docs/paper.PDF", 50'000'000}, Case{"/docs/.pdf", 50'000'000},
                          Case{"/docs/report.pdf.txt", 10'000'000}, Case{"/docs/sheet.txt.ods", 50'000'000},
                          Case{"/docs.pdf/notes", 10'000'000}, Case{"/docs/file.", 10'000'000},
                          Case{"relative.docx", 50'000'000}})
        EXPECT_EQ(SearchableText::limitFor(QString::fromLatin1(c.path)), c.limit) << c.path;
}

// A walk hands in the status it read; the file's own size decides as lstat's would.
TEST(SearchableTextTest, AWalksOwnSizeDecidesTheLimitAsTheFilesStatusWould)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.txt"), "needle");
    EXPECT_EQ(SearchableText::read(path, 6, nullptr), QStringLiteral("needle"));
    // The size handed in decides, not the 6 bytes on disk. The limit itself is already too large,
    // so the largest text file read has kTextLimit - 1 bytes.
    EXPECT_FALSE(SearchableText::read(path, SearchableText::kTextLimit, nullptr));
    const ContentPrefilter other(QStringLiteral("haystack"), false, false);
    EXPECT_FALSE(SearchableText::read(path, 6, &other));
    EXPECT_FALSE(SearchableText::read(dir.mkdir(QStringLiteral("folder")), 0, nullptr));
}

// A file the walk listed as a regular one is read without its status first:
// what comes out, size limits included, is what the status would have let in.
TEST(SearchableTextTest, AListedFileReadsAsOneReadByItsStatus)
{
    test::TempDir dir;
    // Growing the file fills it with zero bytes after "needle ", so the needle prefilter still
    // finds its word and only the size can keep the file out.
    const auto sized = [&](const char* name, qint64 size) {
        const QString path = dir.file(QString::fromLatin1(name), "needle ");
        QFile file(path);
        EXPECT_TRUE(file.resize(size));
        return path;
    };
    struct Case
    {
        QString path;
        bool hasText;
    };
    const std::vector<Case> cases{
        {dir.file(QStringLiteral("small.txt"), "a needle here"), true},
        {sized("under.txt", SearchableText::kTextLimit - 1), true},
        {sized("at.txt", SearchableText::kTextLimit), false},
        {sized("over.log", SearchableText::kTextLimit + 1), false},
        {sized("at.docx", SearchableText::kDocumentLimit), false},
        {dir.file(QStringLiteral("empty.txt")), true},
        {dir.mkdir(QStringLiteral("folder")), false},
        {test::specialFiles().front().make(dir), false},
    };
    const ContentPrefilter needle(QStringLiteral("needle"), false, false);
    const ContentPrefilter other(QStringLiteral("haystack"), false, false);
    for (const Case& c : cases) {
        for (const ContentPrefilter* prefilter :
             {static_cast<const ContentPrefilter*>(nullptr), &needle, &other}) {
            const std::optional<QString> listed = SearchableText::readListedFile(c.path, prefilter);
            EXPECT_EQ(listed, SearchableText::read(c.path, prefilter)) << c.path.toStdString();
            // The expected value holds without a prefilter only, since a prefilter may also turn
            // away a file that has text. An empty file counts as having text: the result is
            // present but empty.
            if (!prefilter)
                EXPECT_EQ(listed.has_value(), c.hasText) << c.path.toStdString();
        }
    }
}

TEST(SearchableTextTest, TextIsUtf8ElseLatinOne)
{
    test::TempDir dir;
    EXPECT_EQ(SearchableText::read(dir.file(QStringLiteral("u.txt"), "caf\xc3\xa9")),
              QStringLiteral("caf\u00e9"));
    // A lone 0xE9 at the end is not valid UTF-8, so the whole file is read as Latin-1, where that
    // byte is the same accented letter.
    EXPECT_EQ(SearchableText::read(dir.file(QStringLiteral("l.txt"), "caf\xe9")),
              QStringLiteral("caf\u00e9"));
    EXPECT_FALSE(SearchableText::read(dir.mkdir(QStringLiteral("folder"))));
}

}  // namespace
