/*
 * Cancels the extraction of a 1 GiB member from inside its own progress callback, then checks the
 * error, the tool's processes and the destination.
 */
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProcessEnd.h"

#include <gtest/gtest.h>

namespace {

using test::TempDir;

// Cancelled once the tool has really unpacked something: the tool ends,
// its staging folder goes, and the destination holds what it held.
TEST(ExtractionCancel, EndsTheToolAndLeavesTheDestinationAsItWas)
{
    TempDir dir;
    test::writeZipOfZeros(dir("zeros.zip"));
    dir.file(QStringLiteral("out/mine.txt"), "mine");
    const auto token = std::make_shared<TransferCancellationToken>();
    QList<int> running;
    qint64 stagedWhenCancelled = 0;
    const auto progress = [&](const ArchiveProgress& reported) {
        // Waits for the first unpacked bytes, and ignores reports after the cancel so the noted
        // values stay.
        if (reported.bytesProcessed == 0 || token->isCancelled())
            return;
        EXPECT_EQ(reported.currentFile, "zeros.zip");
        stagedWhenCancelled = reported.bytesProcessed;
        // Noted before the cancel, while the tool still runs.
        running = test::childProcesses();
        token->cancel();
    };

    const TransferScope scope(token, nullptr);
    const TessalError error = test::thrown<TessalError>(
        [&] { ArchiveOperations().extractZip(dir("zeros.zip"), dir("out"), progress); });

    EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled);
    EXPECT_GT(stagedWhenCancelled, 0);
    // 1 << 30 is the member's full size, so less means the cancel came midway.
    EXPECT_LT(stagedWhenCancelled, qint64(1) << 30);
    // With an empty list the loop below would check nothing.
    ASSERT_FALSE(running.isEmpty());
    for (const int pid : running)
        EXPECT_TRUE(test::endsWithinPatience(pid)) << pid;
    // Unreaped children are listed too, so the tool must also have been waited for.
    EXPECT_TRUE(test::childProcesses().isEmpty());
    const std::map<QByteArray, QByteArray> unchanged{{"/mine.txt", "mine"}};
    EXPECT_EQ(test::treeOf(dir("out")), unchanged);
}

}  // namespace
