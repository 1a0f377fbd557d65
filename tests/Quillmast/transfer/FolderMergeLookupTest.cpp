/*
 * Covers what stops an entry or a whole merge: a cancelled token, a destination that gives no
 * clear answer, a source that cannot be listed, and source names that would land on one
 * destination name. Most cases read the recorded calls first, since an empty list proves that the
 * merge decided before asking for any transfer. The files on disk, the tally or the error's
 * details then show that the right reason was found.
 */
#include "tests/Quillmast/transfer/FolderMergeFixture.h"

namespace folderMergeTest {

namespace {

// --- cancel, look-ups and names ----------------------------------------------

TEST_F(FolderMergeTest, CancelBetweenEntriesLeavesMovedEntriesMoved)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        m_dir.file(QStringLiteral("src/") + QLatin1String(name), name);
    m_dir.mkdir(QStringLiteral("dst"));
    // Cancels while the first transfer is already under way. That one still completes and is
    // tallied; the merge stops before it asks for the second.
    m_transfer.beforeEach = [this](int) { m_token->cancel(); };

    const std::exception_ptr error = merge(FileOperationType::move);

    EXPECT_EQ(failureOf<TessalError>(error).kind(), TessalError::Kind::operationCancelled);
    ASSERT_EQ(m_transfer.calls.size(), 1);
    EXPECT_FALSE(present(m_transfer.calls[0].source));
    EXPECT_TRUE(present(m_transfer.calls[0].destination));
    ASSERT_EQ(m_tally.moved.size(), 1);
    // Which entry goes first depends on the disk's listing order, so the test counts the two that
    // stay instead of naming them.
    int left = 0;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        left += present(src(QLatin1String(name))) ? 1 : 0;
    EXPECT_EQ(left, 2);
}

TEST_F(FolderMergeTest, ADestinationThatCannotBeLookedUpStopsTheEntry)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new");
    m_dir.mkdir(QStringLiteral("dst"));
    auto destination = std::make_shared<UnreadableSpots>();
    // The name is really free, but its look-up answers unknown. Even with the replace policy the
    // merge must not take that for yes or no.
    destination->unreadable.insert(dst(QStringLiteral("a.txt")));
    setFilePolicy(FileConflictPolicy::replace);

    const TessalError error = failureOf<TessalError>(merge(FileOperationType::copy, 0, destination));

    EXPECT_EQ(error.kind(), TessalError::Kind::unknown);
    // The path shows that the error is the one raised for this entry's look-up, not some other
    // failure.
    EXPECT_EQ(error.underlying()->path, dst(QStringLiteral("a.txt")));
    EXPECT_TRUE(m_transfer.calls.isEmpty());
}

TEST_F(FolderMergeTest, AnExistingItemWithoutDetailsIsNeverReplacedByDate)
{
    setModified(m_dir.file(QStringLiteral("src/a.txt"), "new"), kNewer);
    m_dir.file(QStringLiteral("dst/a.txt"), "old");
    auto destination = std::make_shared<UnreadableSpots>();
    destination->unreadable.insert(dst(QStringLiteral("a.txt")));
    // The name is now known to be taken, while stat() still throws: a clash with no date to
    // compare. The entry is then skipped and counted, without a question.
    destination->unreadableExist = true;
    setFilePolicy(FileConflictPolicy::replaceIfNewer);

    ASSERT_MERGED(merge(FileOperationType::copy, 0, destination));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_EQ(m_state.silentlySkipped, 1);
}

TEST_F(FolderMergeTest, ADanglingLinkAtTheDestinationIsAClashNotAFreeName)
{
    m_dir.file(QStringLiteral("src/a.txt"), "new");
    m_dir.mkdir(QStringLiteral("dst"));
    // The link's target is never created. A look-up that followed the link would call the name
    // free and a.txt would be transferred; with a clash the skip policy leaves both the file and
    // the link alone.
    const QString link = m_dir.symlink(m_dir(QStringLiteral("gone")), QStringLiteral("dst/a.txt"));
    setFilePolicy(FileConflictPolicy::skip);

    ASSERT_MERGED(merge(FileOperationType::copy));

    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(present(link));
}

TEST_F(FolderMergeTest, AListingFailureIsRethrownBeforeAnythingMoves)
{
    m_dir.mkdir(QStringLiteral("dst"));
    FolderMergeRequest request;
    // src is never created here, so the item gets just its path by hand instead of going through
    // merge(), which reads the item from disk.
    request.item.setPath(src());
    request.destPath = dst();
    request.sourceProvider = request.destProvider = m_local;

    const std::exception_ptr error
        = QCoro::waitFor(caught(m_merge.mergeFolder(request, m_state, m_tally))).error;

    EXPECT_EQ(failureOf<TessalError>(error).kind(), TessalError::Kind::notFound);
    EXPECT_TRUE(m_transfer.calls.isEmpty());
}

TEST_F(FolderMergeTest, NamesThatMeetAfterNormalisationStopTheMergeBeforeAnythingMoves)
{
    // The first name holds é as one character, the second as e plus a combining accent. They are
    // two files on a disk that keeps both spellings, yet one name once composed.
    const QString composed = QStringLiteral("caf\u00e9.txt");
    const QString decomposed = QStringLiteral("cafe\u0301.txt");
    m_dir.file(QStringLiteral("src/") + composed, "one");
    m_dir.file(QStringLiteral("src/") + decomposed, "two");
    // Clashes with nothing; it shows that entries outside the collision stay put as well.
    m_dir.file(QStringLiteral("src/z.txt"), "z");
    // An FTP server keeps names as sent, so uploads take the composed form.
    // It is never reached: the merge stops first.
    auto server = std::make_shared<FTPProvider>();

    const NameCollisionError error = failureOf<NameCollisionError>(merge(FileOperationType::move, 0, server));

    // Compared as sets because the order of the names may follow the listing. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(QSet<QString>(error.names().begin(), error.names().end()),
              (QSet<QString>{composed, decomposed}));
    EXPECT_EQ(error.sourceFolder(), src());
    EXPECT_TRUE(m_transfer.calls.isEmpty());
    EXPECT_TRUE(present(src(QStringLiteral("z.txt"))));
}

TEST_F(FolderMergeTest, NamesThatDifferInCaseStopTheMergeOnlyWhereTheDestinationFoldsCase)
{
    m_dir.file(QStringLiteral("src/Read.me"), "upper");
    m_dir.file(QStringLiteral("src/read.ME"), "lower");
    m_dir.mkdir(QStringLiteral("dst"));

    m_foldsCase = true;
    // failureOf() throws if the merge ended with another type of error, so no throw means that a
    // NameCollisionError came back.
    EXPECT_NO_THROW(failureOf<NameCollisionError>(merge(FileOperationType::copy)));
    EXPECT_TRUE(m_transfer.calls.isEmpty());

    m_foldsCase = false;
    ASSERT_MERGED(merge(FileOperationType::copy));
    // The first merge added no calls, so both belong to the second.
    EXPECT_EQ(m_transfer.calls.size(), 2);
}

}  // namespace

}  // namespace folderMergeTest
