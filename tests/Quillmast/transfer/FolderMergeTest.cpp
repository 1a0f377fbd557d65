/*
 * Follows a merge through its ordinary course, first the entries and then the progress.
 * MergeOperationTest runs each of its cases once as a copy and once as a move, and the checks
 * branch where the two must differ: a move empties and removes the source folder, a copy leaves
 * it. The progress cases rely on the recorder, which reports fractions for each item, and check
 * how the merge turns them into one fraction of the caller's total. Listing order is left to the
 * disk, so expectations are sets or are worked out from the calls recorded.
 */
#include "tests/Quillmast/transfer/FolderMergeFixture.h"

namespace folderMergeTest {

namespace {

// --- entries without a counterpart -----------------------------------------

class MergeOperationTest : public FolderMergeTest, public ::testing::WithParamInterface<FileOperationType>
{
};

// An entry whose name is free at the destination is handed over as one transfer, even if it is a
// folder. Hidden entries take part like others.
TEST_P(MergeOperationTest, EntriesWithoutCounterpartGoWholeAndAreTallied)
{
    const bool move = GetParam() == FileOperationType::move;
    m_dir.file(QStringLiteral("src/a.txt"), "abc");
    m_dir.file(QStringLiteral("src/.hidden"), "hi");
    m_dir.file(QStringLiteral("src/sub/x.txt"), "xxxx");
    m_dir.file(QStringLiteral("dst/kept.txt"), "kept");

    ASSERT_MERGED(merge(GetParam()));

    // Three calls for four paths: sub goes as one item and x.txt travels inside it.
    ASSERT_EQ(m_transfer.calls.size(), 3);
    for (const RecordingTransfer::Call& call : m_transfer.calls) {
        EXPECT_FALSE(call.overwrite) << call.source.toStdString();
        // The hint is the file's size, 3 for "abc" and 2 for "hi". A folder gets 0 and not the 4
        // bytes it holds.
        EXPECT_EQ(call.sizeHint,
                  call.source == src(QStringLiteral("a.txt"))         ? 3
                      : call.source == src(QStringLiteral(".hidden")) ? 2
                                                                      : 0);
    }
    const QSet<QString> arrived{dst(QStringLiteral("a.txt")), dst(QStringLiteral(".hidden")),
                                dst(QStringLiteral("sub"))};
    const QStringList destinations = m_transfer.destinations();
    EXPECT_EQ(QSet<QString>(destinations.begin(), destinations.end()), arrived);
    EXPECT_EQ(contentOf(dst(QStringLiteral("sub/x.txt"))), "xxxx");
    EXPECT_EQ(contentOf(dst(QStringLiteral("kept.txt"))), "kept");
    // The folder that went whole adds no bytes of its own.
    EXPECT_EQ(m_tally.bytes, 5);
    // Counts a.txt and .hidden; the transfer of sub reports 0 files, so x.txt is not included.
    EXPECT_EQ(m_tally.files, 2);
    // The tally keeps a move as a pair of source and destination and a copy as the destination
    // alone, so just one of the two lists fills.
    if (move) {
        EXPECT_TRUE(m_tally.created.isEmpty());
        ASSERT_EQ(m_tally.moved.size(), 3);
        EXPECT_TRUE(m_tally.moved.contains(
            TransferMergeTally::Move{src(QStringLiteral("a.txt")), dst(QStringLiteral("a.txt"))}));
        EXPECT_FALSE(present(src())) << "the emptied source folder is removed";
    } else {
        EXPECT_EQ(QSet<QString>(m_tally.created.begin(), m_tally.created.end()), arrived);
        EXPECT_TRUE(m_tally.moved.isEmpty());
        EXPECT_EQ(contentOf(src(QStringLiteral("a.txt"))), "abc");
    }
}

TEST_P(MergeOperationTest, AnEmptySourceTransfersAndReportsNothing)
{
    m_dir.mkdir(QStringLiteral("src"));
    m_dir.mkdir(QStringLiteral("dst"));

    // A total of 100 is given although there is nothing to do; not even a closing report may come
    // from it.
    ASSERT_MERGED(merge(GetParam(), 100));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(m_progress.isEmpty());
    // A move removes the source folder even when it was empty from the start.
    EXPECT_EQ(present(src()), GetParam() == FileOperationType::copy);
}

TEST_P(MergeOperationTest, ARealFolderMeetingARealFolderIsMergedWithoutAsking)
{
    m_dir.file(QStringLiteral("src/sub/new.txt"), "new");
    m_dir.file(QStringLiteral("dst/sub/old.txt"), "old");
    // Neither a stored answer nor a policy reaches a real folder on a real folder.
    m_state.noteErrorSkipAll();
    // Had the skip policy or the stored answer applied to sub, new.txt would have stayed behind
    // and no call would be recorded.
    setFolderPolicy(FolderConflictPolicy::skip);

    ASSERT_MERGED(merge(GetParam()));

    // One call, for the file and not for sub, shows that the merge went into the folder.
    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_EQ(m_transfer.calls[0].source, src(QStringLiteral("sub/new.txt")));
    EXPECT_EQ(m_transfer.calls[0].destination, dst(QStringLiteral("sub/new.txt")));
    EXPECT_EQ(contentOf(dst(QStringLiteral("sub/old.txt"))), "old");
    EXPECT_EQ(m_state.silentlySkipped, 0);
    // The inner folder has to go first, since src counts as empty only once sub is gone.
    if (GetParam() == FileOperationType::move) {
        EXPECT_FALSE(present(src(QStringLiteral("sub"))));
        EXPECT_FALSE(present(src()));
    }
}

TEST_P(MergeOperationTest, AFailedTransferEndsTheMergeAndKeepsWhatWasDone)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_dir.file(QStringLiteral("src/") + QLatin1String(name), name);
    m_dir.mkdir(QStringLiteral("dst"));
    // Indexes start at 0, so the second transfer fails and the third is never asked for.
    m_transfer.beforeEach = [](int call) {
        if (call == 1)
            throw TessalError::quotaExceeded();
    };

    const std::exception_ptr error = merge(GetParam());

    EXPECT_EQ(failureOf<TessalError>(error).kind(), TessalError::Kind::quotaExceeded);
    // The failed call is among the two, as the recorder notes a call before beforeEach throws.
    ASSERT_EQ(m_transfer.calls.size(), 2);
    // Taken from the recorder because any of the three files may come first.
    const QString done = m_transfer.calls[0].source;
    EXPECT_EQ(present(done), GetParam() == FileOperationType::copy);
    EXPECT_TRUE(present(m_transfer.calls[0].destination));
    EXPECT_TRUE(present(m_transfer.calls[1].source));
    EXPECT_FALSE(present(m_transfer.calls[1].destination));
    EXPECT_TRUE(present(src())) << "the source folder still holds entries";
}

// The returned word becomes part of the test's name, so it must be plain letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(CopyAndMove, MergeOperationTest,
                         ::testing::Values(FileOperationType::copy, FileOperationType::move),
                         [](const auto& info) {
                             return info.param == FileOperationType::copy ? "copy" : "move";
                         });

// --- progress ----------------------------------------------------------------

TEST_F(FolderMergeTest, ProgressRisesWithinEachFileAgainstTheCallersTotal)
{
    // The sizes differ so that mixing up the two files would show in the fractions.
    m_dir.file(QStringLiteral("src/a"), QByteArray(100, 'a'));
    m_dir.file(QStringLiteral("src/b"), QByteArray(300, 'b'));
    m_dir.mkdir(QStringLiteral("dst"));
    m_transfer.midFractions = {0.5};

    ASSERT_MERGED(merge(FileOperationType::copy, 400));

    ASSERT_EQ(m_transfer.calls.size(), 2);
    // Read from the calls, so the expected list holds whichever file comes first.
    const double first = m_transfer.calls[0].sizeHint;
    const double second = m_transfer.calls[1].sizeHint;
    // With a first, the fractions are 50/400 = 0.125, then 0.25 twice, (100 + 150)/400 = 0.625,
    // and 1.0 twice. With b first they are 0.375, 0.75 twice, 0.875, and 1.0 twice.
    const QList<std::pair<double, int>> expected{{0.5 * first / 400, 0},
                                                 {first / 400, 1},
                                                 {first / 400, 1},  // the entry's end, then the merge's
                                                 {(first + 0.5 * second) / 400, 1},
                                                 {1.0, 2},
                                                 {1.0, 2}};
    // Must stop the test on a mismatch, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(m_progress.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(m_progress[i].first, expected[i].first) << i;
        EXPECT_EQ(m_progress[i].second, expected[i].second) << i;
    }
}

struct TotalCase
{
    const char* name;
    qint64 totalBytes;
    // The final fraction, and also the limit that no earlier report may pass.
    double last;
};

class ProgressTotalTest : public FolderMergeTest, public ::testing::WithParamInterface<TotalCase>
{
};

TEST_P(ProgressTotalTest, TheFractionStaysWithinZeroAndOne)
{
    m_dir.file(QStringLiteral("src/a"), QByteArray(100, 'a'));
    // sub has no counterpart in dst, so it goes whole and its 300 bytes never enter the fraction;
    // just the 100 bytes of a do.
    m_dir.file(QStringLiteral("src/sub/b"), QByteArray(300, 'b'));
    m_dir.mkdir(QStringLiteral("dst"));

    ASSERT_MERGED(merge(FileOperationType::copy, GetParam().totalBytes));

    ASSERT_FALSE(m_progress.isEmpty());
    for (const auto& [fraction, files] : std::as_const(m_progress)) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, GetParam().last);
    }
    EXPECT_DOUBLE_EQ(m_progress.last().first, GetParam().last);
    // The folder that went whole leaves the fraction where it was.
    EXPECT_EQ(m_progress.last().second, 1);
}

// A total of 0 stays at 0.0 with nothing to divide by; 100 of 50 would be 2.0 and is held at 1.0;
// 100 of 400 ends at 0.25, as the folder's 300 bytes are missing.
INSTANTIATE_TEST_SUITE_P(Totals, ProgressTotalTest,
                         ::testing::Values(TotalCase{"none", 0, 0.0}, TotalCase{"belowDone", 50, 1.0},
                                           TotalCase{"folderBytesUncounted", 400, 0.25}),
                         [](const auto& info) { return info.param.name; });

}  // namespace

}  // namespace folderMergeTest
