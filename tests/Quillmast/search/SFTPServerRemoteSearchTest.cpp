/*
 * Runs the remote search against a real SFTP server, where links, sizes and contents come over the
 * protocol. SetUp builds the tree in the test account, and run walks it and gives one string per
 * hit. The strings are sorted, so the order of the walk does not matter.
 */
#include "Quillmast/model/search/RemoteSearchProvider.h"

#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/support/PeerRequired.h"

#include <gtest/gtest.h>

namespace {

// qmpass on the private sshd holds a small tree with a cycle of links and
// two files at the content limit.
class SFTPServerRemoteSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
        // Makes both folders at once. They must exist before the files and links below are put
        // into them.
        m_account.run(QStringLiteral("mkdir"), {QStringLiteral("-p"), QStringLiteral("sub/deeper")});
        m_account.write(QStringLiteral("sub/needle.txt"), "one\n  a needle here\n");
        m_account.write(QStringLiteral("sub/deeper/plain.md"), "the needle\n");
        // sub/up points to the top of the tree and loop to the folder it lies in. Following either
        // would find the same files again under ever longer paths.
        m_account.run(QStringLiteral("ln"),
                      {QStringLiteral("-s"), QStringLiteral(".."), QStringLiteral("sub/up")});
        m_account.run(QStringLiteral("ln"),
                      {QStringLiteral("-s"), QStringLiteral("."), QStringLiteral("loop")});
        for (const char* name : {"exact.txt", "over.txt"})
            m_account.write(QString::fromLatin1(name), "needle\n");
        m_account.run(QStringLiteral("truncate"),
                      {QStringLiteral("-s"), QStringLiteral("10485760"), QStringLiteral("exact.txt")});
        m_account.run(QStringLiteral("truncate"),
                      {QStringLiteral("-s"), QStringLiteral("10485761"), QStringLiteral("over.txt")});
        m_account.handOver();
    }

    // Hits as "relative path score line".
    QStringList run(const QString& query, const ExtendedSearchOptions& options)
    {
        // The account owns the provider and outlives the drained walk.
        const std::shared_ptr<TessalProvider> provider(&m_account.provider(), [](TessalProvider*) {});
        QStringList hits;
        for (const SearchResult& result :
             RemoteSearchProvider().search(provider, query, m_account.folder(), options).drain()) {
            EXPECT_EQ(result.source(), SearchResult::SearchSource::provider);
            // QString::number prints 1.0 as "1" and 0.9 as "0.9". A name match has no line and
            // ends in a dash, as in "sub/needle.txt 1 -".
            hits.append(result.item().path().mid(m_account.folder().size() + 1) + QLatin1Char(' ')
                        + QString::number(result.relevanceScore()) + QLatin1Char(' ')
                        + (result.matchLine() ? QString::number(*result.matchLine()) : QStringLiteral("-")));
        }
        hits.sort();
        return hits;
    }

    test::PeerAccount m_account{QStringLiteral("qmpass"),
                                test::currentTestFolderName(QStringLiteral("remote-search-"))};
};

TEST_F(SFTPServerRemoteSearchTest, FindsNamesAndContentsAndEndsDespiteACycleOfLinks)
{
    ExtendedSearchOptions options;
    options.contentSearch = true;
    // over.txt is missing because of its size, and no path leads through loop or sub/up. The 0.9
    // entry of sub/needle.txt sorts before its name match because 0 precedes 1.
    EXPECT_EQ(run(QStringLiteral("needle"), options),
              (QStringList{QStringLiteral("exact.txt 0.9 1"), QStringLiteral("sub/deeper/plain.md 0.9 1"),
                           QStringLiteral("sub/needle.txt 0.9 2"), QStringLiteral("sub/needle.txt 1 -")}));
}

TEST_F(SFTPServerRemoteSearchTest, TheResultLimitStopsTheWalk)
{
    ExtendedSearchOptions options;
    options.maxResults = 1;
    options.contentSearch = true;
    EXPECT_EQ(run(QStringLiteral("needle.txt"), options), QStringList{QStringLiteral("sub/needle.txt 1 -")});
}

}  // namespace
