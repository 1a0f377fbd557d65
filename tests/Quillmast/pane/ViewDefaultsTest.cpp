/*
 * Checks how the saved view settings are decoded from JSON, written, stored and replaced by
 * fallbacks. The table of cases feeds fromJson directly, while the fixture tests go through a
 * UserDefaults file in a temporary directory. There saved() gives a record or nothing, and
 * effective() builds on it by falling back to fixed values and the separate showHiddenFiles
 * setting. A record counts as a whole: one missing or mistyped member rejects it.
 */
#include "Quillmast/model/pane/ViewDefaults.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// An expected value of nullopt means that the text must be rejected. The name serves just to
// identify the case in test output.
struct DecodeCase
{
    const char* name;
    QByteArray json;
    std::optional<ViewDefaults> expected;
};

// Prints the name alone, which keeps the JSON text out of the case's description.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewDefaultsDecoding : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(ViewDefaultsDecoding, NeedsAllFourMembersWithTheirTypes)
{
    EXPECT_EQ(ViewDefaults::fromJson(GetParam().json), GetParam().expected);
}

// Types are checked strictly, but the meaning of values is not: "Bogus" and view mode 7 decode as
// they stand. JSON has a single number type, so 1.0 is accepted as 1 while 1.5 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewDefaultsDecoding,
    ::testing::Values(
        DecodeCase{"complete",
                   R"({"sortKey":"Size","sortOrder":"descending","viewMode":2,"showHiddenFiles":true})",
                   ViewDefaults{"Size", "descending", 2, true}},
        DecodeCase{
            "other members ignored",
            R"({"groupBy":"Kind","sortKey":"Name","sortOrder":"ascending","viewMode":0,"showHiddenFiles":false})",
            ViewDefaults{"Name", "ascending", 0, false}},
        DecodeCase{"values naming no case still decode",
                   R"({"sortKey":"Bogus","sortOrder":"up","viewMode":7,"showHiddenFiles":false})",
                   ViewDefaults{"Bogus", "up", 7, false}},
        DecodeCase{"a whole number written with a fraction",
                   R"({"sortKey":"Name","sortOrder":"ascending","viewMode":1.0,"showHiddenFiles":false})",
                   ViewDefaults{"Name", "ascending", 1, false}},
        DecodeCase{"without showHiddenFiles", R"({"sortKey":"Name","sortOrder":"ascending","viewMode":0})",
                   std::nullopt},
        DecodeCase{"viewMode as a string",
                   R"({"sortKey":"Name","sortOrder":"ascending","viewMode":"0","showHiddenFiles":false})",
                   std::nullopt},
        DecodeCase{"viewMode not whole",
                   R"({"sortKey":"Name","sortOrder":"ascending","viewMode":1.5,"showHiddenFiles":false})",
                   std::nullopt},
        DecodeCase{"showHiddenFiles as a number",
                   R"({"sortKey":"Name","sortOrder":"ascending","viewMode":0,"showHiddenFiles":1})",
                   std::nullopt},
        DecodeCase{"sortKey null",
                   R"({"sortKey":null,"sortOrder":"ascending","viewMode":0,"showHiddenFiles":false})",
                   std::nullopt},
        DecodeCase{"sortOrder as a number",
                   R"({"sortKey":"Name","sortOrder":1,"viewMode":0,"showHiddenFiles":false})", std::nullopt},
        DecodeCase{"an array", R"([{"sortKey":"Name"}])", std::nullopt},
        DecodeCase{"not JSON", "sortKey=Name", std::nullopt}, DecodeCase{"empty", "", std::nullopt}));

class ViewDefaultsTest : public ::testing::Test
{
protected:
    // Must be declared before m_defaults, whose initializer asks it for the file path; members are
    // built in the order of declaration. Each test gets a new fixture and so starts without saved
    // settings.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
};

TEST_F(ViewDefaultsTest, WritesOneObjectWithTheFourMembers)
{
    const ViewDefaults record{"Kind", "descending", 3, true};
    const QJsonObject object = QJsonDocument::fromJson(record.toJson()).object();
    // Comparing whole objects also catches an extra member, and does not depend on the order in
    // which the members are written.
    EXPECT_EQ(
        object,
        (QJsonObject{
            {"sortKey", "Kind"}, {"sortOrder", "descending"}, {"viewMode", 3}, {"showHiddenFiles", true}}));
    EXPECT_EQ(ViewDefaults::fromJson(record.toJson()), record);
}

TEST_F(ViewDefaultsTest, SavedReadsOnlyADecodableDataValue)
{
    EXPECT_FALSE(ViewDefaults::saved(m_defaults)) << "absent";

    // The content is a complete, valid record, so the stored type, a string instead of bytes, is
    // the one reason for refusing it.
    m_defaults.set("viewDefaults", QString::fromUtf8(ViewDefaults{"Size", "ascending", 1, false}.toJson()));
    EXPECT_FALSE(ViewDefaults::saved(m_defaults)) << "text is not a data value";

    m_defaults.set("viewDefaults", QByteArray(R"({"sortKey":"Size","sortOrder":"ascending","viewMode":1})"));
    EXPECT_FALSE(ViewDefaults::saved(m_defaults)) << "incomplete";

    const ViewDefaults record{"Size", "ascending", 1, false};
    record.save(m_defaults);
    // A second instance on the same path, opened while the first still exists, shows that the
    // record has already reached the file.
    const UserDefaults reread(m_defaults.filePath());
    EXPECT_EQ(ViewDefaults::saved(reread), record) << "read back from the file";
}

TEST_F(ViewDefaultsTest, EffectiveFallsBackToNameAscendingInTheListWithTheHiddenFlag)
{
    EXPECT_EQ(ViewDefaults::effective(m_defaults), (ViewDefaults{"Name", "ascending", 0, false}));
    m_defaults.set("showHiddenFiles", true);
    EXPECT_EQ(ViewDefaults::effective(m_defaults), (ViewDefaults{"Name", "ascending", 0, true}));
    // Replaces the true set above by the integer 1, which must not be taken for true.
    m_defaults.set("showHiddenFiles", 1);
    EXPECT_EQ(ViewDefaults::effective(m_defaults).showHiddenFiles, false) << "only a Boolean counts";

    m_defaults.set("viewDefaults",
                   QByteArray(R"({"sortKey":"Name","sortOrder":"ascending","viewMode":"1"})"));
    // The flag still holds the integer 1 from above, hence false in the expected fallback.
    EXPECT_EQ(ViewDefaults::effective(m_defaults), (ViewDefaults{"Name", "ascending", 0, false}))
        << "undecodable defaults count as none";

    // Differs from the fallback in each member, and its true contradicts the flag set to false
    // below, so the result shows which source was used.
    const ViewDefaults record{"Date", "descending", 2, true};
    record.save(m_defaults);
    m_defaults.set("showHiddenFiles", false);
    EXPECT_EQ(ViewDefaults::effective(m_defaults), record) << "the saved record wins over the flag";
}

}  // namespace
