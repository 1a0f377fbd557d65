/*
 * Checks what a folder merge does when an arriving name is already taken, by a file, a folder or a
 * link. A test builds src and dst trees, sets policies, standing answers or an expected question,
 * runs merge, and then looks at the disk, at the calls recorded by m_transfer and at the counts in
 * m_state and m_tally. The first half covers file against file; the second covers mismatched
 * kinds, where a policy or standing answer may not replace anything but an explicit answer may.
 */
#include "tests/Quillmast/transfer/FolderMergeFixture.h"

namespace folderMergeTest {

namespace {

// --- file clashes and the file policy ---------------------------------------

struct PolicyCase
{
    const char* name;
    FileConflictPolicy policy;
    // The file in dst is dated kOlder, so kNewer makes the arriving file newer and kOlder gives
    // both the same date.
    QDateTime arrivingDate;
    // The content dst/a.txt holds afterwards.
    QByteArray result;
    bool keptBoth;
    // Files skipped by a policy, without a question.
    int silentlySkipped;
};

class FilePolicyTest : public FolderMergeTest, public ::testing::WithParamInterface<PolicyCase>
{
};

TEST_P(FilePolicyTest, AFileClashFollowsTheFilePolicy)
{
    const PolicyCase& c = GetParam();
    setModified(m_dir.file(QStringLiteral("src/a.txt"), "arriving"), c.arrivingDate);
    setModified(m_dir.file(QStringLiteral("dst/a.txt"), "existing"), kOlder);
    setFilePolicy(c.policy);

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_EQ(contentOf(dst(QStringLiteral("a.txt"))), c.result);
    // When both are kept, a.txt retains its old content and the arriving file takes the name a
    // (1).txt.
    EXPECT_EQ(present(dst(QStringLiteral("a (1).txt"))), c.keptBoth);
    EXPECT_EQ(m_state.silentlySkipped, c.silentlySkipped);
    // Replaced and skipped files count alike. A new name is created, and so
    // is a replaced file, whose old self waits in the Trash for an undo.
    EXPECT_EQ(m_tally.files, 1);
    // Both contents, "arriving" and "existing", are 8 bytes long, so the sum is the same whichever
    // file wins.
    EXPECT_EQ(m_tally.bytes, 8);
    // The old content in a.txt means a skip or a kept pair; only new content there without a
    // second name is a replacement.
    const bool replaced = !c.keptBoth && c.result == QByteArray("arriving");
    EXPECT_EQ(m_tally.created,
              c.keptBoth     ? QStringList{dst(QStringLiteral("a (1).txt"))}
                  : replaced ? QStringList{dst(QStringLiteral("a.txt"))}
                             : QStringList{});
    // Just a replacement puts something in the Trash. Keeping both moves nothing out of the way.
    EXPECT_EQ(m_tally.trashed.size(), replaced ? 1 : 0);
}

// Equal dates do not count as newer: with kOlder on both sides the file is skipped and counted as
// a silent skip.
INSTANTIATE_TEST_SUITE_P(
    Policies, FilePolicyTest,
    ::testing::Values(PolicyCase{"replace", FileConflictPolicy::replace, kOlder, "arriving", false, 0},
                      PolicyCase{"replaceIfNewer", FileConflictPolicy::replaceIfNewer, kNewer, "arriving",
                                 false, 0},
                      PolicyCase{"replaceIfNewerSameDate", FileConflictPolicy::replaceIfNewer, kOlder,
                                 "existing", false, 1},
                      PolicyCase{"skip", FileConflictPolicy::skip, kNewer, "existing", false, 1},
                      PolicyCase{"keepBoth", FileConflictPolicy::keepBoth, kNewer, "existing", true, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(FolderMergeTest, AskPolicyAsksAndSkipAllIsRememberedForLaterClashes)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new a");
    m_dir.file(QStringLiteral("src/b.txt"), "new b");
    m_dir.file(QStringLiteral("dst/a.txt"), "old a");
    m_dir.file(QStringLiteral("dst/b.txt"), "old b");
    // The true makes the answer stand for later clashes, so one expected question is enough for
    // two clashing files.
    m_prompter.expect(kFileClash, AlertAnswer::button(kSkip, true));

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(m_state.fileAction, Action::skip);
    // The skip the user chose is not counted; the one it stood for is.
    EXPECT_EQ(m_state.silentlySkipped, 1);
    // Both files count as handled although neither was transferred.
    EXPECT_EQ(m_tally.files, 2);
}

TEST_F(FolderMergeTest, CancelInTheQuestionStopsTheMerge)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new");
    m_dir.file(QStringLiteral("dst/a.txt"), "old");
    m_prompter.expect(kFileClash, AlertAnswer::button(kCancel));

    // A move, so a merge that went on after the cancel could have removed the source file.
    const std::exception_ptr error = merge(FileOperationType::move);

    EXPECT_NO_THROW(failureOf<TransferCancelledByUser>(error));
    // The question comes before any transfer starts, so a cancel leaves nothing to undo.
    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(contentOf(src(QStringLiteral("a.txt"))), "new");
}

TEST_F(FolderMergeTest, KeepingBothNeverTakesTheNameOfALaterEntry)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new a");
    m_dir.file(QStringLiteral("src/a (1).txt"), "its own");
    m_dir.file(QStringLiteral("dst/a.txt"), "old a");
    setFilePolicy(FileConflictPolicy::keepBoth);
    // The listing order is fixed because it is the point of the test: a.txt is handled while a
    // (1).txt has not arrived yet, so that name looks free in dst. The merge has to look at the
    // arriving names as well and go on to a (2).txt.
    m_source
        = std::make_shared<ListedInOrder>(QStringList{QStringLiteral("a.txt"), QStringLiteral("a (1).txt")});

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_EQ(contentOf(dst(QStringLiteral("a.txt"))), "old a");
    EXPECT_EQ(contentOf(dst(QStringLiteral("a (1).txt"))), "its own");
    EXPECT_EQ(contentOf(dst(QStringLiteral("a (2).txt"))), "new a");
    // None of the copies may ask to overwrite, since every arriving file has a free name of its
    // own.
    for (const RecordingTransfer::Call& call : m_transfer.calls)
        EXPECT_FALSE(call.overwrite);
}

// --- a file against a folder, a link against a real folder ------------------

enum class Shape { fileOnFolder, folderOnFile, linkOnFolder };

// Answers that would replace, each of them given for every kind of clash.
struct ReplacingAnswer
{
    const char* name;
    // Standing answers, as left by an earlier question. Empty means that none was given, and the
    // policies below decide.
    std::optional<Action> fileAction;
    std::optional<Action> folderAction;
    FileConflictPolicy filePolicy = FileConflictPolicy::ask;
    FolderConflictPolicy folderPolicy = FolderConflictPolicy::ask;
};

class KindMismatchTest : public FolderMergeTest,
                         public ::testing::WithParamInterface<std::tuple<Shape, ReplacingAnswer>>
{
protected:
    // The arriving item is the newer, so a replace-if-newer would replace.
    void SetUp() override
    {
        // Each shape puts an item named a on both sides, with a different kind on each.
        switch (std::get<Shape>(GetParam())) {
        case Shape::fileOnFolder:
            setModified(m_dir.file(QStringLiteral("src/a"), "file"), kNewer);
            m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
            break;
        case Shape::folderOnFile:
            m_dir.file(QStringLiteral("src/a/inside.txt"), "inside");
            // Dated after the file inside was written, because creating an entry changes its
            // folder's modification time. The same holds for the dst item, which is dated last.
            setModified(src(QStringLiteral("a")), kNewer);
            m_dir.file(QStringLiteral("dst/a"), "file");
            break;
        case Shape::linkOnFolder:
            m_dir.symlink(m_dir.mkdir(QStringLiteral("elsewhere")), QStringLiteral("src/a"));
            setModified(src(QStringLiteral("a")), kNewer);
            m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
            break;
        }
        setModified(dst(QStringLiteral("a")), kOlder);
    }
};

std::string mismatchName(const ::testing::TestParamInfo<KindMismatchTest::ParamType>& info)
{
    // Indexed by the value of Shape, so the order must follow the enum. The names are built like
    // "fileOnFolder_standingReplace", because GoogleTest accepts only letters, digits and
    // underscores and needs them unique.
    static const char* shapes[] = {"fileOnFolder", "folderOnFile", "linkOnFolder"};
    return std::string(shapes[int(std::get<Shape>(info.param))]) + "_"
        + std::get<ReplacingAnswer>(info.param).name;
}

// A kind mismatch must not be settled by a standing answer or a policy, since replacing would cost
// a whole folder or put a folder in a file's place. The merge asks, gets a skip, and leaves both
// sides as they were, even in a move.
TEST_P(KindMismatchTest, AnAnswerThatWouldReplaceAsksInstead)
{
    const auto& [shape, answer] = GetParam();
    m_state.fileAction = answer.fileAction;
    m_state.folderAction = answer.folderAction;
    setFilePolicy(answer.filePolicy);
    setFolderPolicy(answer.folderPolicy);
    // A link meeting a folder raises the folder question; a file on either side raises the file
    // question.
    m_prompter.expect(shape == Shape::linkOnFolder ? kFolderClash : kFileClash, AlertAnswer::button(kSkip));

    ASSERT_MERGED(merge(FileOperationType::move));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(present(src(QStringLiteral("a"))));
    if (shape == Shape::folderOnFile)
        EXPECT_EQ(contentOf(dst(QStringLiteral("a"))), "file");
    else
        EXPECT_EQ(contentOf(dst(QStringLiteral("a/inside.txt"))), "inside");
}

// Three shapes with four answers give twelve cases. Two answers are standing ones and two come
// from the policies.
INSTANTIATE_TEST_SUITE_P(
    Answers, KindMismatchTest,
    ::testing::Combine(
        ::testing::Values(Shape::fileOnFolder, Shape::folderOnFile, Shape::linkOnFolder),
        ::testing::Values(
            ReplacingAnswer{"standingReplace", Action::replace, Action::replace},
            ReplacingAnswer{"standingIfNewerAndMerge", Action::replaceIfNewer, Action::merge},
            ReplacingAnswer{
                "replacePolicies", {}, {}, FileConflictPolicy::replace, FolderConflictPolicy::replace},
            ReplacingAnswer{"ifNewerAndMergePolicies",
                            {},
                            {},
                            FileConflictPolicy::replaceIfNewer,
                            FolderConflictPolicy::merge})),
    mismatchName);

TEST_F(FolderMergeTest, MergingALinkIntoARealFolderKeepsTheFolder)
{
    m_dir.mkdir(QStringLiteral("src"));
    m_dir.symlink(m_dir.mkdir(QStringLiteral("elsewhere")), QStringLiteral("src/a"));
    m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
    // The true makes merge the standing folder answer, which is checked below.
    m_prompter.expect(kFolderClash, AlertAnswer::button(kMergeOrIfNewer, true));

    ASSERT_MERGED(merge(FileOperationType::move));

    // A link has no entries to merge into the folder, so nothing is transferred and the link stays
    // in src.
    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(contentOf(dst(QStringLiteral("a/inside.txt"))), "inside");
    EXPECT_EQ(m_state.folderAction, Action::merge);
    EXPECT_EQ(m_state.silentlySkipped, 1) << "the user hears that the link stayed behind";
}

TEST_F(FolderMergeTest, ALinkMeetingALinkFollowsTheFolderAnswer)
{
    const QString elsewhere = m_dir.mkdir(QStringLiteral("elsewhere"));
    m_dir.mkdir(QStringLiteral("src"));
    m_dir.symlink(elsewhere, QStringLiteral("src/a"));
    m_dir.symlink(elsewhere, QStringLiteral("dst/a"));
    // With a link on both sides there is no real folder to protect, so the merge policy settles
    // the clash without a question and the copy is attempted.
    setFolderPolicy(FolderConflictPolicy::merge);
    // Only what the merge asks for counts here, not how the copy goes.
    m_transfer.beforeEach = [](int) { throw TessalError::timeout(); };

    EXPECT_EQ(failureOf<TessalError>(merge(FileOperationType::copy)).kind(), TessalError::Kind::timeout);

    // The link there went to the Trash to make room, and came back when the copy failed.
    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_EQ(m_transfer.calls[0].destination, dst(QStringLiteral("a")));
    EXPECT_EQ(QFileInfo(dst(QStringLiteral("a"))).symLinkTarget(), elsewhere);
    // Once the old link is back in place it no longer counts as trashed, so an undo would find
    // nothing to restore.
    EXPECT_TRUE(m_tally.trashed.isEmpty());
}

TEST_F(FolderMergeTest, AnExplicitOverwriteOfAKindMismatchIsCarriedOut)
{
    m_dir.file(QStringLiteral("src/a"), "file");
    m_dir.file(QStringLiteral("dst/a/inside.txt"), "inside");
    // The overwrite is chosen in the question about this very clash, unlike the standing answers
    // above, so it is allowed to displace the folder.
    m_prompter.expect(kFileClash, AlertAnswer::button(kOverwrite));
    // Failing the transfer at its start shows two things in one run: that the overwrite reached
    // the transfer, and that the displaced folder returns with its content.
    m_transfer.beforeEach = [](int) { throw TessalError::timeout(); };

    EXPECT_EQ(failureOf<TessalError>(merge(FileOperationType::copy)).kind(), TessalError::Kind::timeout);

    // The folder there went to the Trash to make room, and came back when the copy failed.
    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_EQ(m_transfer.calls[0].destination, dst(QStringLiteral("a")));
    EXPECT_EQ(contentOf(dst(QStringLiteral("a/inside.txt"))), "inside");
    EXPECT_TRUE(m_tally.trashed.isEmpty());
}

}  // namespace

}  // namespace folderMergeTest
