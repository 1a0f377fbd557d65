/*
 * Tests the extraction of plain text from zipped office documents at three levels: the XML of one
 * member, the choice and order of members, and a whole document given as a path or as bytes. Whole
 * documents are built while the test runs: zipped writes the members to a temporary folder and
 * packs them with /usr/bin/zip, so that program must be installed. Expected texts are compared
 * exactly, so separators and trimming are checked along with the words.
 */
#include "Quillmast/model/search/OfficeDocumentText.h"

#include "TessalCore/platform/AppPaths.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Members = QList<QPair<QString, QByteArray>>;

// Leaves w:body and w:document open. Whatever is appended has to close both, as paragraph does.
const QByteArray kWord = "<?xml version=\"1.0\"?>\n<w:document xmlns:w=\"x\"><w:body>";

// A document zipped at test time from its members, in the order given.
QString zipped(test::TempDir& dir, const QString& name, const Members& members)
{
    // The parts lie in a folder of their own beside the archive, so the archive is not written
    // among its own members.
    const QString source = dir.mkdir(name + QStringLiteral(".parts"));
    QStringList names;
    for (const auto& [member, content] : members) {
        dir.file(name + QStringLiteral(".parts/") + member, content);
        names.append(member);
    }
    QProcess zip;
    zip.setWorkingDirectory(source);
    // zip runs inside the parts folder, so the stored names are the relative ones given, such as
    // word/document.xml. Naming the members one by one, instead of recursing, keeps the caller's
    // order in the archive.
    zip.start(QStringLiteral("/usr/bin/zip"),
              QStringList{QStringLiteral("-q"), QStringLiteral("-X"), dir(name)} + names);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a QString.
    EXPECT_TRUE(zip.waitForFinished(60000)) << "zip did not finish";
    EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    return dir(name);
}

// The text goes in unescaped, so a caller writes entities itself, as in "body a &amp; b".
QByteArray paragraph(const QByteArray& text)
{
    return kWord + "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body></w:document>";
}

// One member's XML and the exact text it must give. openDocument picks the element names that
// count: w:t and t when false, the text: elements of ODF when true.
struct ExtractCase
{
    const char* name;
    QByteArray xml;
    bool openDocument;
    QString text;
};

TEST(OfficeDocumentTextTest, ExtractsTheTextElementsOfEachFamily)
{
    // Two cases worked out: &#x41; is hex 41, or 65, which is A, and &#66; is decimal 66, which is
    // B. In the rows case a closed cell adds a tab and a row end adds a newline, so "1\t2\t\n3"
    // keeps the tab before the newline, while the separators after the 3 are gone because they end
    // the whole text.
    const ExtractCase cases[] = {
        {"entities", "<w:p><w:t>a &amp; b &#x41;&#66; &lt;&gt;&quot;&apos;</w:t></w:p>", false,
         QStringLiteral("a & b AB <>\"'")},
        {"references kept as written", "<w:t>&#xD800; &foo; &#x; &#-5; &#x0x41; AT&T rocks</w:t>", false,
         QStringLiteral("&#xD800; &foo; &#x; &#-5; &#x0x41; AT&T rocks")},
        {"a reference past its reach", "<w:t>&abcdefghijklm;</w:t>", false,
         QStringLiteral("&abcdefghijklm;")},
        {"only text elements", "<w:p>outside<w:t>in</w:t>after</w:p>", false, QStringLiteral("in")},
        {"rows and cells", "<row><c><t>1</t></c><c><t>2</t></c></row><row><c><t>3</t></c></row>", false,
         QStringLiteral("1\t2\t\n3")},
        {"tab and break", "<w:p><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:p>", false,
         QStringLiteral("a\tb\nc")},
        {"cdata in and out of text", "<w:t><![CDATA[x &amp; y]]></w:t><![CDATA[gone]]>", false,
         QStringLiteral("x &amp; y")},
        {"comments and declarations", "<?xml?><!DOCTYPE x><w:t>a<!-- <w:t>no</w:t> -->b</w:t>", false,
         QStringLiteral("ab")},
        {"quoted >", "<w:t a=\"x>y\" b='>'>z</w:t>", false, QStringLiteral("z")},
        {"unterminated tag keeps what came", "<w:t>kept</w:t><w:t attr=\"open>", false,
         QStringLiteral("kept")},
        {"unterminated comment", "<w:t>kept</w:t><!-- never", false, QStringLiteral("kept")},
        {"odf space", "<text:p>one<text:s text:c=\"5\"/>two</text:p>", true, QStringLiteral("one two")},
        {"odf line breaks", "<text:p>a<text:line-break/><text:line-break/>b</text:p><text:h>c</text:h>", true,
         QStringLiteral("a\n\nb\nc")},
        {"odf table",
         "<table:table-row><table:table-cell><text:p>x</text:p></table:table-cell>"
         "<table:table-cell><text:p>y</text:p></table:table-cell></table:table-row>",
         true, QStringLiteral("x\ny")},
        {"odf text outside paragraphs", "<office:text>no<text:s/><text:tab/></office:text>", true, QString()},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the printed name tells which case
    // it was.
    for (const ExtractCase& c : cases)
        EXPECT_EQ(OfficeDocumentText::extract(c.xml, c.openDocument), c.text) << c.name;
}

// The input carries 4096 characters more than the limit of 20 * 1024 * 1024 = 20971520, and
// exactly the limit must remain. Plain ASCII makes bytes and characters equal in number. The limit
// is written out here, so changing it in the extractor means changing it here too.
TEST(OfficeDocumentTextTest, AMemberIsCutAtTheTextLimit)
{
    constexpr qsizetype limit = 20 * 1024 * 1024;
    const QByteArray xml = "<w:t>" + QByteArray(limit + 4096, 'a') + "</w:t>";
    EXPECT_EQ(OfficeDocumentText::extract(xml, false).size(), limit);
}

// Members come out as body, headers, footers, endnotes, whatever their order in the archive.
// Numbers are ordered by value, so header2 precedes header10, which plain string order would
// reverse. header1.xml.rels and headers/x.xml resemble headers and must be left out.
TEST(OfficeDocumentTextTest, ChoosesTheTextMembersInReadingOrder)
{
    const QStringList names{QStringLiteral("word/header10.xml"),     QStringLiteral("word/footer1.xml"),
                            QStringLiteral("word/header1.xml.rels"), QStringLiteral("word/headers/x.xml"),
                            QStringLiteral("word/header2.xml"),      QStringLiteral("word/endnotes.xml"),
                            QStringLiteral("word/header1.xml"),      QStringLiteral("word/document.xml")};
    EXPECT_EQ(OfficeDocumentText::textParts(QStringLiteral("docx"), names),
              (QStringList{QStringLiteral("word/document.xml"), QStringLiteral("word/header1.xml"),
                           QStringLiteral("word/header2.xml"), QStringLiteral("word/header10.xml"),
                           QStringLiteral("word/footer1.xml"), QStringLiteral("word/endnotes.xml")}));
    EXPECT_EQ(OfficeDocumentText::textParts(QStringLiteral("pptx"),
                                            {QStringLiteral("ppt/slides/slide10.xml"),
                                             QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                                             QStringLiteral("ppt/slides/slide2.xml")}),
              (QStringList{QStringLiteral("ppt/slides/slide2.xml"), QStringLiteral("ppt/slides/slide10.xml"),
                           QStringLiteral("ppt/notesSlides/notesSlide1.xml")}));
    EXPECT_TRUE(OfficeDocumentText::textParts(QStringLiteral("odt"), {QStringLiteral("meta.xml")}).isEmpty());
    // The names include valid Word members, so it is the unknown extension alone that empties the
    // list.
    EXPECT_TRUE(OfficeDocumentText::textParts(QStringLiteral("zip"), names).isEmpty());
}

// Member texts are joined by one newline. header1 must be read despite its byte order mark and
// leading spaces, the empty footer must not add a blank line, and the footnotes member adds
// nothing because it does not begin as XML, although it contains a w:t element.
TEST(OfficeDocumentTextTest, ReadsAWordDocumentWhateverTheCaseOfItsExtension)
{
    test::TempDir dir;
    const QString path
        = zipped(dir, QStringLiteral("REPORT.DOCX"),
                 {{QStringLiteral("word/header10.xml"), paragraph("ten")},
                  {QStringLiteral("word/document.xml"), paragraph("body a &amp; b")},
                  {QStringLiteral("word/header2.xml"), paragraph("two")},
                  {QStringLiteral("word/header1.xml"), "\xef\xbb\xbf  " + paragraph("one")},
                  {QStringLiteral("word/footer1.xml"), paragraph("")},
                  {QStringLiteral("word/footnotes.xml"), QByteArray("\x89PNG not xml <w:t>x</w:t>")}});
    EXPECT_EQ(OfficeDocumentText::text(path), QStringLiteral("body a & b\none\ntwo\nten"));
}

// The 0 in the first cell is an index into the shared strings, here alpha, and 42 is a number kept
// in the cell itself. Neither may show up in the text.
TEST(OfficeDocumentTextTest, ASpreadsheetGivesItsSharedStringsAndNoCellValues)
{
    test::TempDir dir;
    const QString path = zipped(
        dir, QStringLiteral("book.xlsx"),
        {{QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>alpha</t></si><si><t>beta</t></si></sst>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          "<worksheet><row><c t=\"s\"><v>0</v></c><c><v>42</v></c></row></worksheet>"}});
    EXPECT_EQ(OfficeDocumentText::text(path), QStringLiteral("alpha\nbeta"));
}

TEST(OfficeDocumentTextTest, DownloadedBytesGoThroughAPrivateFileThatIsRemoved)
{
    test::ScopedHome home;
    test::TempDir dir;
    const QString path = zipped(
        dir, QStringLiteral("a.odt"),
        {{QStringLiteral("content.xml"), "<office:text><text:p>one<text:s/>two</text:p></office:text>"}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Bytes carry no file name, so the extension is passed beside them, again in upper case.
    EXPECT_EQ(OfficeDocumentText::text(file.readAll(), QStringLiteral("ODT")), QStringLiteral("one two"));
    // QDir leaves hidden files out of a listing unless asked, so a leftover with a leading dot
    // would otherwise go unnoticed.
    EXPECT_TRUE(QDir(AppPaths::tempRoot()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The results are tested for presence, which is not the same as an empty text.
TEST(OfficeDocumentTextTest, WhatIsNoOfficeDocumentGivesNothing)
{
    test::TempDir dir;
    EXPECT_FALSE(OfficeDocumentText::text(dir.file(QStringLiteral("fake.docx"), "not a zip at all")));
    EXPECT_FALSE(OfficeDocumentText::text(dir.file(QStringLiteral("notes.txt"), "plain")));
    EXPECT_FALSE(OfficeDocumentText::text(dir(QStringLiteral("missing.docx"))));
    // A proper zip with a proper extension, but word/other.xml is not among the members that are
    // chosen for text.
    const QString empty
        = zipped(dir, QStringLiteral("empty.docx"), {{QStringLiteral("word/other.xml"), paragraph("x")}});
    EXPECT_FALSE(OfficeDocumentText::text(empty));
    EXPECT_FALSE(OfficeDocumentText::text(QByteArray("x"), QStringLiteral("pdf")));
}

// Read as a wildcard pattern, [a].docx matches a.docx and not itself. The second archive is there
// to be picked up by that mistake, which would give "plain".
TEST(OfficeDocumentTextTest, WildcardsInTheNameMatchOnlyThemselves)
{
    test::TempDir dir;
    const QString real = zipped(dir, QStringLiteral("[a].docx"),
                                {{QStringLiteral("word/document.xml"), paragraph("bracketed")}});
    zipped(dir, QStringLiteral("a.docx"), {{QStringLiteral("word/document.xml"), paragraph("plain")}});
    EXPECT_EQ(OfficeDocumentText::text(real), QStringLiteral("bracketed"));
}

}  // namespace
