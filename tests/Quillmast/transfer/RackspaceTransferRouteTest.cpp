/*
 * Copies a file and then a folder tree through the transfer engine to a fake Rackspace server, and
 * reads the objects back to compare them. The server is shared, so the fixture clears it before
 * connecting. copyUp builds the request, waits for the copy and returns the progress fractions
 * seen on the way.
 */
#include "Quillmast/model/transfer/TransferEngine.h"

#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceProvider.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/support/RackspaceFakePeer.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

// F5 from the local pane to a Cloud Files pane: a file goes up through the
// provider's own upload with progress, a folder tree file by file (checked
// at the fake of tests/peers/rackspace-fake.py).

namespace {

class RackspaceTransferRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FAIL leaves SetUp at once, and gtest then skips the test body, so nothing tries to
        // connect to a server that did not start.
        if (!test::RackspaceFakePeer::shared().isRunning())
            FAIL() << test::RackspaceFakePeer::shared().failure().toStdString();
        test::RackspaceFakePeer::shared().reset();
        m_rackspace->connect();
    }

    std::vector<double> copyUp(const QString& source, const QString& destination)
    {
        std::vector<double> fractions;
        ItemTransferRequest request;
        request.item = m_local->stat(source);
        request.destPath = destination;
        request.sourceProvider = m_local;
        request.destProvider = m_rackspace;
        // Holds a reference to a local vector, which works because waitFor returns only once the
        // copy is over.
        request.progress = [&fractions](double fraction, int) { fractions.push_back(fraction); };
        QCoro::waitFor(m_engine.performCrossProviderCopy(request));
        return fractions;
    }

    // Members are built from top to bottom, and the log, the engine and the provider all take
    // m_defaults, so it has to stay above them.
    test::ScopedHome m_home;
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_dir(QStringLiteral("diagnostic.log")), &m_defaults};
    TransferEngine m_engine{m_defaults, m_log};
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    std::shared_ptr<RackspaceProvider> m_rackspace = test::RackspaceFakePeer::shared().provider(m_defaults);
};

TEST_F(RackspaceTransferRouteTest, AFileGoesUpWithProgressAndATreeFileByFile)
{
    // This makes 3,145,735 bytes, seven more than 3 MiB, so pieces of a whole number of KiB leave
    // a partial one at the end.
    const QByteArray content(3 * 1024 * 1024 + 7, 'r');
    const QString report = m_dir.file(QStringLiteral("report.bin"), content);
    m_dir.mkdir(QStringLiteral("tree/sub"));
    m_dir.file(QStringLiteral("tree/a.txt"), "a");
    m_dir.file(QStringLiteral("tree/sub/b.txt"), "bb");

    const std::vector<double> fractions = copyUp(report, QStringLiteral("/files/report.bin"));
    copyUp(m_dir(QStringLiteral("tree")), QStringLiteral("/files/tree"));

    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of content.
    EXPECT_TRUE(m_rackspace->read(QStringLiteral("/files/report.bin")) == content);
    EXPECT_EQ(m_rackspace->read(QStringLiteral("/files/tree/a.txt")), QByteArray("a"));
    EXPECT_EQ(m_rackspace->read(QStringLiteral("/files/tree/sub/b.txt")), QByteArray("bb"));
}

}  // namespace
