/*
 * Pins down how an ExternalTool turns its argument template into an argument list, which file
 * extensions it accepts, and how a list of tools is written to JSON and read back. Two tables of
 * named cases drive buildArguments and parseArguments; the remaining tests build their input by
 * hand. The rule behind the argument cases is that a path is a value and not template text, so
 * quotes, spaces or placeholders in a file name have no effect. Decoding is all or nothing: one
 * bad record rejects the whole list.
 */
#include "Quillmast/model/externaltools/ExternalTool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The id is random, so two tools made from the same template still differ. The fields not set here
// keep their defaults.
ExternalTool withTemplate(const QString& arguments)
{
    ExternalTool tool;
    tool.id = QUuid::createUuid();
    tool.arguments = arguments;
    return tool;
}

struct ArgumentCase
{
    const char* name;
    QString arguments;
    QStringList paths;
    QStringList expected;
};

void PrintTo(const ArgumentCase& value, std::ostream* os)
{
    *os << value.name;
}

class ExternalToolArguments : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(ExternalToolArguments, EachPathStaysOneUnitWhateverItHolds)
{
    const ArgumentCase& c = GetParam();
    EXPECT_EQ(withTemplate(c.arguments).buildArguments(c.paths), c.expected);
}

// These paths hold characters that would split or change an argument if the command were put
// together as text and parsed afterwards.
const QString kSpaced = QStringLiteral("/home/u/my notes.txt");
const QString kQuoted = QStringLiteral("/home/u/say \"hi\" 'there'.txt");
const QString kNewline = QStringLiteral("/home/u/two\nlines.txt");
// Only the file name starts with a dash. The full path starts with a slash, so a program does not
// take it for an option.
const QString kDash = QStringLiteral("/home/u/-rf");
// Catches a replacement that runs over its own result: a second pass would expand the placeholders
// inside this path.
const QString kPlaceholder = QStringLiteral("/home/u/{files} and {file}.txt");
const QString kA = QStringLiteral("/a");
const QString kB = QStringLiteral("/b");

// A template with {file} is repeated whole for each path: "-n {file}" with /a and /b gives -n /a
// -n /b, and no paths give nothing. {files} is expanded once, to one argument per path, so "-x
// {files}" without paths still gives -x. Inside quotes {files} becomes a single argument, "/a /b".
// A template without a placeholder, or an empty one, gets the paths added at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalToolArguments,
    ::testing::Values(
        ArgumentCase{"emptyIsOneFile", {}, {kSpaced, kQuoted}, {kSpaced, kQuoted}},
        ArgumentCase{"fileWithSpaces", QStringLiteral("{file}"), {kSpaced}, {kSpaced}},
        ArgumentCase{"fileWithQuotesKeepsThem", QStringLiteral("{file}"), {kQuoted}, {kQuoted}},
        ArgumentCase{"fileWithNewline", QStringLiteral("{file}"), {kNewline}, {kNewline}},
        ArgumentCase{"fileStartingWithDash", QStringLiteral("{file}"), {kDash}, {kDash}},
        ArgumentCase{
            "placeholderTextInAPathIsNotReplaced", QStringLiteral("{file}"), {kPlaceholder}, {kPlaceholder}},
        ArgumentCase{"doubleQuotedPlaceholder", QStringLiteral("\"{file}\""), {kQuoted}, {kQuoted}},
        ArgumentCase{"singleQuotedPlaceholder", QStringLiteral("'{file}'"), {kSpaced}, {kSpaced}},
        ArgumentCase{"gluedToText",
                     QStringLiteral("--goto={file}:1"),
                     {kSpaced},
                     {QStringLiteral("--goto=") + kSpaced + QStringLiteral(":1")}},
        ArgumentCase{"repeatedPerPath",
                     QStringLiteral("-n {file}"),
                     {kA, kB, kSpaced},
                     {QStringLiteral("-n"), kA, QStringLiteral("-n"), kB, QStringLiteral("-n"), kSpaced}},
        ArgumentCase{"noPathsNoArguments", QStringLiteral("-n {file}"), {}, {}},
        ArgumentCase{"allFiles",
                     QStringLiteral("--diff {files}"),
                     {kA, kSpaced},
                     {QStringLiteral("--diff"), kA, kSpaced}},
        ArgumentCase{"allFilesQuotedAreOneArgument",
                     QStringLiteral("\"{files}\""),
                     {kA, kB},
                     {kA + QLatin1Char(' ') + kB}},
        ArgumentCase{"filesWithQuotesStayWhole",
                     QStringLiteral("{files} --wait"),
                     {kQuoted, kNewline},
                     {kQuoted, kNewline, QStringLiteral("--wait")}},
        ArgumentCase{"noPlaceholderAppends",
                     QStringLiteral("--wait"),
                     {kA, kSpaced},
                     {QStringLiteral("--wait"), kA, kSpaced}},
        ArgumentCase{"filesIsNotFile", QStringLiteral("-x {files}"), {}, {QStringLiteral("-x")}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase
{
    const char* name;
    QString text;
    QStringList expected;
};

void PrintTo(const SplitCase& value, std::ostream* os)
{
    *os << value.name;
}

class ExternalToolSplitter : public ::testing::TestWithParam<SplitCase>
{
};

// Tests the splitter without paths, so a failure here points to the quoting rules and not to the
// replacement of placeholders.
TEST_P(ExternalToolSplitter, SplitsAtSpacesOutsideQuotesWithoutEscapes)
{
    EXPECT_EQ(ExternalTool::parseArguments(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalToolSplitter,
    ::testing::Values(
        SplitCase{"runsOfSpaces", QStringLiteral("a  b "), {QStringLiteral("a"), QStringLiteral("b")}},
        SplitCase{
            "doubleQuotedRun", QStringLiteral("\"a b\" c"), {QStringLiteral("a b"), QStringLiteral("c")}},
        SplitCase{
            "singleQuotesKeepDoubleQuotes", QStringLiteral("'say \"x\"'"), {QStringLiteral("say \"x\"")}},
        SplitCase{"tabIsOrdinary", QStringLiteral("x\ty"), {QStringLiteral("x\ty")}},
        SplitCase{"unterminatedQuote", QStringLiteral("\"a b"), {QStringLiteral("a b")}},
        SplitCase{"emptyQuotesGiveNothing", QStringLiteral("\"\" ''"), {}},
        SplitCase{"joinedParts", QStringLiteral("--out=\"a b\""), {QStringLiteral("--out=a b")}},
        SplitCase{
            "backslashIsOrdinary", QStringLiteral("a\\ b"), {QStringLiteral("a\\"), QStringLiteral("b")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExternalToolHandles, ComparesLowerCaseAndIgnoresOneLeadingDot)
{
    ExternalTool tool;
    // A tool with no extensions accepts every file.
    EXPECT_TRUE(tool.handles(QStringLiteral("anything")));
    // One leading dot is dropped on both sides, so ".txt" and "txt" match either way. "..x" keeps
    // one of its dots and therefore does not match "x".
    tool.extensions = {QStringLiteral(".txt"), QStringLiteral("md"), QStringLiteral("..x")};
    EXPECT_TRUE(tool.handles(QStringLiteral("txt")));
    EXPECT_TRUE(tool.handles(QStringLiteral("TXT")));
    EXPECT_TRUE(tool.handles(QStringLiteral(".txt")));
    EXPECT_TRUE(tool.handles(QStringLiteral("md")));
    EXPECT_FALSE(tool.handles(QStringLiteral("x")));
    EXPECT_FALSE(tool.handles(QStringLiteral("pdf")));
    // Once a tool lists extensions, a file without one is refused.
    EXPECT_FALSE(tool.handles(QString()));
}

TEST(ExternalToolCoding, WritesEveryKeyWithAnUpperCaseIdAndReadsItBack)
{
    // The values go in by position, the last two being showInContextMenu and isDefault. They
    // differ on purpose here: a decoder that mixed them up would fail the comparison at the end.
    ExternalTool tool{QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")),
                      QStringLiteral("Ed \u00e9"),
                      QStringLiteral("/usr/bin/ed"),
                      QStringLiteral("-n {file}"),
                      {QStringLiteral("txt"), QStringLiteral(".md")},
                      false,
                      true};
    // The second tool has an empty name, path and template, which must still count as a complete
    // record when read back.
    const QByteArray json = ExternalTool::encode({tool, withTemplate(QString())});
    EXPECT_FALSE(json.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(json).array().at(0).toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
    // they were written in.
    EXPECT_EQ(object.keys(),
              (QStringList{QStringLiteral("arguments"), QStringLiteral("extensions"), QStringLiteral("id"),
                           QStringLiteral("isDefault"), QStringLiteral("name"), QStringLiteral("path"),
                           QStringLiteral("showInContextMenu")}));
    EXPECT_EQ(object.value(QLatin1String("id")).toString(),
              QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_TRUE(object.value(QLatin1String("isDefault")).isBool());

    const std::optional<QList<ExternalTool>> decoded = ExternalTool::decode(json);
    // Must hold before the optional is dereferenced below.
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2);
    EXPECT_EQ(decoded->first(), tool);
}

TEST(ExternalToolCoding, ARecordLackingAKeyOrOfAWrongTypeFailsTheWholeList)
{
    const QByteArray good = ExternalTool::encode({withTemplate(QStringLiteral("{file}"))});
    ASSERT_TRUE(ExternalTool::decode(good));
    for (const char* key :
         {"id", "name", "path", "arguments", "extensions", "showInContextMenu", "isDefault"}) {
        // Parsed afresh in each round so that exactly one key is missing at a time.
        QJsonArray array = QJsonDocument::fromJson(good).array();
        QJsonObject object = array.at(0).toObject();
        object.remove(QLatin1String(key));
        // The good record stays in front of the broken one. A decoder that merely skipped bad
        // records would return one tool and be caught.
        array.append(object);
        EXPECT_FALSE(ExternalTool::decode(QJsonDocument(array).toJson())) << key;
    }
    QJsonArray array = QJsonDocument::fromJson(good).array();
    QJsonObject object = array.at(0).toObject();
    // The text "true" is not converted to a boolean; the type has to match.
    object.insert(QStringLiteral("isDefault"), QStringLiteral("true"));
    EXPECT_FALSE(ExternalTool::decode(QJsonDocument(QJsonArray{object}).toJson()));
    object = array.at(0).toObject();
    // QUuid::fromString accepts an id in braces, so this shows that the decoder is stricter than
    // the Qt parser.
    object.insert(QStringLiteral("id"), QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    EXPECT_FALSE(ExternalTool::decode(QJsonDocument(QJsonArray{object}).toJson()));
    // The top level must be an array and its elements objects. An empty array is valid and gives
    // an empty list, which callers can tell from the nullopt of unreadable data.
    EXPECT_FALSE(ExternalTool::decode("{}"));
    EXPECT_FALSE(ExternalTool::decode("[1]"));
    EXPECT_EQ(ExternalTool::decode("[]"), QList<ExternalTool>());
}

}  // namespace
