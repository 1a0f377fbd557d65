/*
 * Tests the rules for names that come from a remote listing: which names are a single harmless
 * component, how one is joined to a local directory, and how a name is cut from the end of a
 * listing line. The first and last rules are tables of cases. Joining builds on the first rule,
 * since localChild throws for an unsafe name and returns no path.
 */
#include "TessalCore/core/RemoteNames.h"

#include "TessalCore/core/TessalError.h"

#include <gtest/gtest.h>

namespace {

struct ComponentCase
{
    const char* label;
    QString name;
    bool safe;
};

class RemoteNamesComponentTest : public ::testing::TestWithParam<ComponentCase>
{
};

TEST_P(RemoteNamesComponentTest, IsSafeOnlyAsOneHarmlessComponent)
{
    EXPECT_EQ(RemoteNames::isSafeComponent(GetParam().name), GetParam().safe);
}

// Control characters are refused, DEL included, and so is a slash anywhere. "." and ".." are
// refused only as whole names, so "..." and ".hidden" pass. Blanks at the ends, backslashes and
// colons are accepted, being ordinary characters in a Linux file name.
INSTANTIATE_TEST_SUITE_P(Names, RemoteNamesComponentTest,
                         ::testing::Values(ComponentCase{"Empty", QString(), false},
                                           ComponentCase{"Dot", QStringLiteral("."), false},
                                           ComponentCase{"DotDot", QStringLiteral(".."), false},
                                           ComponentCase{"Slash", QStringLiteral("a/b"), false},
                                           ComponentCase{"Tab", QStringLiteral("a\tb"), false},
                                           ComponentCase{"LineFeed", QStringLiteral("a\nb"), false},
                                           ComponentCase{"Nul", QString(QStringLiteral("a%1b")).arg(QChar(0)),
                                                         false},
                                           ComponentCase{"Del",
                                                         QStringLiteral("a\x7f"
                                                                        "b"),
                                                         false},
                                           ComponentCase{"ThreeDots", QStringLiteral("..."), true},
                                           ComponentCase{"Hidden", QStringLiteral(".hidden"), true},
                                           ComponentCase{"Blanks", QStringLiteral(" a  b "), true},
                                           ComponentCase{"Backslash", QStringLiteral("a\\b"), true},
                                           ComponentCase{"Colon", QStringLiteral("a:b"), true},
                                           ComponentCase{"NonAscii", QStringLiteral("Grüße ✓"), true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RemoteNamesTest, LocalChildJoinsWithOneSlash)
{
    EXPECT_EQ(RemoteNames::localChild(QStringLiteral("/tmp/x"), QStringLiteral("a b")),
              QStringLiteral("/tmp/x/a b"));
    // A slash already at the end of the directory is not doubled, and the root "/" is such a case.
    EXPECT_EQ(RemoteNames::localChild(QStringLiteral("/tmp/x/"), QStringLiteral("a")),
              QStringLiteral("/tmp/x/a"));
    EXPECT_EQ(RemoteNames::localChild(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
}

TEST(RemoteNamesTest, LocalChildRefusesAnUnsafeNameNamingIt)
{
    // The error must carry the refused name unchanged, even when it is empty, so the caller can
    // tell which entry was at fault.
    for (const QString& name : {QStringLiteral("../etc"), QStringLiteral(".."), QString()}) {
        try {
            RemoteNames::localChild(QStringLiteral("/tmp/x"), name);
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const TessalError& e) {
            EXPECT_EQ(e, TessalError::invalidPath(name));
        }
    }
}

struct FieldCase
{
    const char* label;
    QString line;
    // The number of blank-separated fields to skip before the rest begins.
    int fields;
    // nullopt means the line had too few fields or nothing after them. An empty string means
    // something did follow, but it was only line breaks.
    std::optional<QString> rest;
};

class RemoteNamesTrailingFieldTest : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(RemoteNamesTrailingFieldTest, TakesTheRestAfterTheFields)
{
    EXPECT_EQ(RemoteNames::trailingField(GetParam().line, GetParam().fields), GetParam().rest);
}

// Eight fields, from the mode to the time, some of them set apart by two or three blanks. Counting
// every blank as a separator would end the skipping too early.
const QString kPrefix = QStringLiteral("-rw-r--r--   1 owner  group  1024 Jan  5 12:00");

// Between skipped fields a run of blanks counts as one gap, but after the last field exactly one
// blank is taken and the others belong to the name: "12:00  lead" gives " lead". Line breaks at
// the end are dropped, while trailing blanks stay. A tab does not separate, so "a\tb c" with one
// field leaves "c". In "a b    " the blanks do not make a third field, so asking for three gives
// nullopt. With zero fields no blank is taken at all.
INSTANTIATE_TEST_SUITE_P(
    Lines, RemoteNamesTrailingFieldTest,
    ::testing::Values(
        FieldCase{"PlainName", kPrefix + QStringLiteral(" notes.txt"), 8, QStringLiteral("notes.txt")},
        FieldCase{"BlanksInside", kPrefix + QStringLiteral(" two  blanks"), 8, QStringLiteral("two  blanks")},
        FieldCase{"LeadingBlankKept", kPrefix + QStringLiteral("  lead"), 8, QStringLiteral(" lead")},
        FieldCase{"TrailingBlankKept", kPrefix + QStringLiteral(" trail "), 8, QStringLiteral("trail ")},
        FieldCase{"CarriageReturn", kPrefix + QStringLiteral(" name\r"), 8, QStringLiteral("name")},
        FieldCase{"LineFeed", kPrefix + QStringLiteral(" name\n"), 8, QStringLiteral("name")},
        FieldCase{"CrLf", kPrefix + QStringLiteral(" name\r\n"), 8, QStringLiteral("name")},
        FieldCase{"TabIsNoSeparator", QStringLiteral("a\tb c"), 1, QStringLiteral("c")},
        FieldCase{"OnlyLineBreaks", kPrefix + QStringLiteral(" \r\n"), 8, QString()},
        FieldCase{"EightFieldsOnly", kPrefix, 8, std::nullopt},
        FieldCase{"OnlyTheSeparator", kPrefix + QStringLiteral(" "), 8, std::nullopt},
        FieldCase{"TooFewFields", QStringLiteral("a b c"), 8, std::nullopt},
        FieldCase{"TrailingBlanksAfterTooFewFields", QStringLiteral("a b    "), 3, std::nullopt},
        FieldCase{"EmptyLineNoFields", QString(), 0, std::nullopt},
        FieldCase{"NoFieldsKeepsLeadingBlanks", QStringLiteral("  whole line\r\n"), 0,
                  QStringLiteral("  whole line")}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
