/*
 * Checks two decisions behind a drop on a pane: whether it moves or copies, and how the question
 * that confirms it is worded. Both are called directly with plain values, so no window or drag is
 * needed. The table rows run as tests of their own, named after the row's first member.
 */
#include "Quillmast/model/clipboard/PaneDrop.h"

#include "Quillmast/model/alerts/Alert.h"

#include <gtest/gtest.h>

namespace paneDropTest {

namespace {

struct OperationCase
{
    const char* name;
    PaneDrop::Source source;
    bool isMove;
};

class PaneDropOperationTest : public ::testing::TestWithParam<OperationCase>
{
};

TEST_P(PaneDropOperationTest, MovesOnlyBetweenPanesWithoutTheCopyKey)
{
    EXPECT_EQ(PaneDrop::isMove(GetParam().source), GetParam().isMove);
}

// The flags stand for a drag from a pane, a move on offer and the copy key held. Starting from the
// one row that moves, {true, true, false}, flipping any single flag gives a row that copies.
INSTANTIATE_TEST_SUITE_P(Drops, PaneDropOperationTest,
                         ::testing::Values(OperationCase{"OtherPane", {true, true, false}, true},
                                           OperationCase{"OtherPaneWithCopyKey", {true, true, true}, false},
                                           OperationCase{"PaneThatOffersNoMove", {true, false, false}, false},
                                           OperationCase{"OtherApplication", {false, true, false}, false},
                                           OperationCase{
                                               "OtherApplicationWithCopyKey", {false, true, true}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuestionCase
{
    const char* name;
    int count;
    const char* folder;
    bool isMove;
    const char* title;
    const char* verb;
};

class PaneDropQuestionTest : public ::testing::TestWithParam<QuestionCase>
{
};

TEST_P(PaneDropQuestionTest, NamesTheVerbTheCountAndTheFolder)
{
    const QuestionCase& question = GetParam();
    const Alert alert
        = PaneDrop::confirmation(question.count, QString::fromUtf8(question.folder), question.isMove);
    EXPECT_EQ(alert.title, QString::fromUtf8(question.title));
    EXPECT_EQ(alert.buttonTitles(),
              QStringList({QString::fromUtf8(question.verb), QStringLiteral("Cancel")}));
    // An index into the button titles: the verb comes first, so Return confirms the drop and
    // Cancel has to be chosen.
    EXPECT_EQ(alert.defaultButton, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, PaneDropQuestionTest,
    ::testing::Values(QuestionCase{"OneItem", 1, "/home/u/Documents", true,
                                   "Move 1 item to \u201CDocuments\u201D?", "Move"},
                      QuestionCase{"SeveralItems", 3, "/home/u/Documents/", false,
                                   "Copy 3 items to \u201CDocuments\u201D?", "Copy"},
                      QuestionCase{"Root", 2, "/", false, "Copy 2 items to \u201C/\u201D?", "Copy"},
                      // A name can neither break the question's line nor turn its text around.
                      QuestionCase{"HostileName", 1, "/tmp/a\nb\u202Ec", true,
                                   "Move 1 item to \u201Ca\\x0Ab\\u202Ec\u201D?", "Move"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaneDropQuestion, ShowsTheWholeFolderBelow)
{
    // The title has only the last part, so the full path is what tells two folders of the same
    // name apart.
    EXPECT_EQ(PaneDrop::confirmation(1, QStringLiteral("/home/u/Documents"), false).informativeText,
              QStringLiteral("/home/u/Documents"));
}

}  // namespace

}  // namespace paneDropTest
