/*
 * Checks that the XML reader refuses documents with a type declaration, reports broken ones as
 * errors, and otherwise gives the same tokens as a plain QXmlStreamReader. A reader made from a
 * whole array already stands on the root element, while one fed in pieces is advanced by its own
 * readNext() as data arrives. The longer tests flatten everything a reader yields into a list of
 * strings, error and line number last, and compare two such lists.
 */
#include "TessalCore/http/SafeXmlReader.h"

#include <gtest/gtest.h>

namespace safeXmlReaderTest {

namespace {

TEST(SafeXmlReaderTest, ResolvesNamespacesAndStandsOnTheRoot)
{
    SafeXmlReader xml(R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:"><D:response><D:href>/a%20b</D:href></D:response></D:multistatus>)");
    ASSERT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    // No read comes before the next two checks: the constructor has already moved past the prolog
    // to the root's start tag.
    QXmlStreamReader& reader = xml.reader();
    EXPECT_EQ(reader.name(), QStringLiteral("multistatus"));
    EXPECT_EQ(reader.namespaceUri(), QStringLiteral("DAV:"));
    // The first call enters the response element, the second the href inside it.
    ASSERT_TRUE(reader.readNextStartElement());
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.namespaceUri(), QStringLiteral("DAV:"));
    // Percent escapes mean nothing to XML, so they come through undecoded.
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

// Collects all text up to the error, since a reader that failed only after handing out an entity's
// content would still have leaked it. "root:" would come from the file the external entity names.
// "lollol" would come from the nested entities, where d stands for ten c, each ten b, each ten a:
// a thousand times "lol".
TEST_P(SafeXmlReaderRefusedTest, FailsWithoutYieldingEntityText)
{
    SafeXmlReader xml(GetParam().xml);
    QXmlStreamReader& reader = xml.reader();
    QString text;
    // A document refused in the constructor never enters this loop; its error is already set.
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

// Every token with its name, text and, at the end, the error and its line.
QStringList tokensOf(QXmlStreamReader& reader)
{
    // The current token is recorded before the first readNext(), because the readers passed in
    // already stand on the root. A reader that has failed from the start gives a list of one
    // string, the error with its line.
    QStringList tokens;
    while (!reader.hasError()) {
        tokens.append(
            QStringList{reader.tokenString(), reader.name().toString(), reader.text().toString()}.join(
                QLatin1Char(' ')));
        // Asked after the append, so the end of the document is itself in the list.
        if (reader.atEnd())
            break;
        reader.readNext();
    }
    tokens.append(reader.errorString() + QLatin1Char(' ') + QString::number(reader.lineNumber()));
    return tokens;
}

// The parameter says whether the root is closed. When it is false the text stops inside an href,
// and both readers must then report the same error at the same line.
class SafeXmlReaderLongDocumentTest : public ::testing::TestWithParam<bool>
{
};

// Long enough to be read in many pieces, multi-byte characters landing on
// every offset, so some straddle two pieces; ending whole or cut short.
TEST_P(SafeXmlReaderLongDocumentTest, ReadsAsTheReaderReadsTheWholeArray)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n";
    // The filler of 0 to 6 bytes changes the length of each row, which shifts where its multi-byte
    // characters fall.
    for (int i = 0; i < 4000; ++i)
        xml += "<D:href a=\"\xc3\xbc\">" + QByteArray(i % 7, 'x') + "\xe4\xb8\xad&amp;"
            + QByteArray::number(i) + "</D:href>\n";
    xml += GetParam() ? "</D:multistatus>\n" : "<D:href>cut";
    SafeXmlReader safe(xml);
    QXmlStreamReader whole(xml);
    whole.setNamespaceProcessing(true);
    // Brings the plain reader to the root's start tag, where the other one stands after
    // construction; otherwise its list would begin with extra tokens.
    whole.readNext();
    while (!whole.isStartElement() && !whole.hasError())
        whole.readNext();
    EXPECT_EQ(tokensOf(safe.reader()), tokensOf(whole));
}

INSTANTIATE_TEST_SUITE_P(Endings, SafeXmlReaderLongDocumentTest, ::testing::Bool());

// Fed in pieces as it arrives, a document reads token for token as whole,
// and a document type is refused wherever the pieces split it.
TEST(SafeXmlReaderTest, ReadsPiecesAsTheWholeDocument)
{
    const QByteArray documentType = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x \"lol\">]><r>&x;</r>";
    const QByteArray plain = "<?xml version=\"1.0\"?>\n<D:r xmlns:D=\"DAV:\"><D:a b=\"\xc3\xbc\">t&amp;"
                             "\xe4\xb8\xad</D:a><c/></D:r>";
    for (const QByteArray& xml : {documentType, plain}) {
        SafeXmlReader whole(xml);
        const QStringList expected = tokensOf(whole.reader());
        // With one byte a piece, every tag, entity and multi-byte character is split at each
        // possible place; 2 and 5 give other alignments.
        for (const qsizetype pieceBytes : {1, 2, 5}) {
            SafeXmlReader pieces;
            QStringList tokens;
            for (qsizetype at = 0; at < xml.size(); at += pieceBytes) {
                pieces.addData(xml.mid(at, pieceBytes));
                for (;;) {
                    const QXmlStreamReader::TokenType token = pieces.readNext();
                    // Invalid stands both for a piece that is used up and for a refusal. Either
                    // way the next piece is added, and the comparison at the end shows whether the
                    // error and its line held.
                    if (token == QXmlStreamReader::Invalid)
                        break;
                    // The whole reader stood on the root's start from the first.
                    if (token == QXmlStreamReader::StartElement || !tokens.isEmpty())
                        tokens << QStringList{pieces.reader().tokenString(),
                                              pieces.reader().name().toString(),
                                              pieces.reader().text().toString()}
                                      .join(QLatin1Char(' '));
                    // Leaves after the end token has been recorded, so nothing is read beyond it.
                    if (token == QXmlStreamReader::EndDocument)
                        break;
                }
            }
            tokens << pieces.errorString() + QLatin1Char(' ') + QString::number(pieces.reader().lineNumber());
            EXPECT_EQ(tokens, expected) << pieceBytes << " bytes a piece";
        }
    }
}

}  // namespace

}  // namespace safeXmlReaderTest
