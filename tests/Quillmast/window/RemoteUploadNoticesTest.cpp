/*
 * Tests that a notice about an uploaded remote file makes the panes showing that file's folder
 * list it again. Both panes share one fake server, and its listing counter is the measure:
 * listingsAfter() posts a notice, lets the event loop run and returns how many listings were
 * added.
 */
#include "Quillmast/model/window/RemoteUploadNotices.h"

#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

// Both panes on a fake server: the left on /srv/site, the right on /srv.
class RemoteUploadNoticesTest : public test::PaneFixture
{
protected:
    RemoteUploadNoticesTest()
    {
        // Both folders must be known to the server before the panes switch to it, as switching
        // lists them.
        m_server->setFolder(
            QStringLiteral("/srv"),
            {{test::fileItem(QStringLiteral("site"), 0, true, QStringLiteral("/srv"))}, {}, 0, {}});
        m_server->setFolder(
            QStringLiteral("/srv/site"),
            {{test::fileItem(QStringLiteral("index.html"), 10, false, QStringLiteral("/srv/site"))},
             {},
             0,
             {}});
        QCoro::waitFor(m_panes.leftPaneManager().switchProvider(m_server, QStringLiteral("/srv/site"),
                                                                std::nullopt, false));
        QCoro::waitFor(
            m_panes.rightPaneManager().switchProvider(m_server, QStringLiteral("/srv"), std::nullopt, false));
    }

    // Posts an upload and waits until the listings it started are done.
    int listingsAfter(const QVariantMap& userInfo, int expectedNew)
    {
        // Read before the post, which may start listings right away.
        const int before = m_server->listingCount();
        m_center.post(RemoteEditManager::remoteFileDidUpload, nullptr, userInfo);
        (void)QTest::qWaitFor([&] {
            return m_server->listingCount() == before + expectedNew && !m_panes.leftPaneManager().isLoading()
                && !m_panes.rightPaneManager().isLoading();
        });
        // Returns the real difference, so a wait that timed out shows up as a wrong count in the
        // caller.
        return m_server->listingCount() - before;
    }

    // Member order matters: the home is in place before m_panes opens there, and m_notices, which
    // is built on m_panes, is destroyed before it.
    test::ScopedHome m_home;
    std::shared_ptr<test::FakeListingProvider> m_server = std::make_shared<test::FakeListingProvider>();
    DualPaneController m_panes{services()};
    RemoteUploadNotices m_notices{m_panes, m_center};
};

TEST_F(RemoteUploadNoticesTest, OnlyThePaneShowingTheFilesFolderListsAgain)
{
    // The right pane on /srv shows the folder "site" but not the file's own folder, so it stays as
    // it is.
    EXPECT_EQ(listingsAfter({{QStringLiteral("path"), QStringLiteral("/srv/site/index.html")}}, 1), 1);
    EXPECT_EQ(m_panes.leftPaneManager().currentPath(), QStringLiteral("/srv/site"));
}

TEST_F(RemoteUploadNoticesTest, BothPanesOnTheFolderListAgainAndANoticeWithoutAPathIsIgnored)
{
    QCoro::waitFor(m_panes.rightPaneManager().navigate(QStringLiteral("/srv/site")));
    EXPECT_EQ(listingsAfter({{QStringLiteral("path"), QStringLiteral("/srv/site/index.html")}}, 2), 2);
    // First the path under a wrong key, then a number under the right one: neither counts as a
    // path.
    EXPECT_EQ(listingsAfter({{QStringLiteral("file"), QStringLiteral("/srv/site/index.html")}}, 0), 0);
    EXPECT_EQ(listingsAfter({{QStringLiteral("path"), 42}}, 0), 0);
}

}  // namespace
