/*
 * Checks that a pane works when its PaneServices hold little more than the settings store. Panes
 * list a real temporary folder through LocalProvider, then sort, navigate and switch tabs; a last
 * test restores a server tab from saved settings and builds its provider through a factory.
 * Listings are asynchronous, so the tests wait for a refresh before they read rows, except where
 * the rows shown during loading are the point.
 */
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A pane given nothing but where its settings live: every optional
// service is left for the pane to stand in for.
class PaneOptionalServicesTest : public ::testing::Test
{
protected:
    PaneOptionalServicesTest()
    {
        // By name big.txt comes first; by size small.txt does, with 5 bytes against 50, so the two
        // sort orders can be told apart.
        m_folder.file(QStringLiteral("big.txt"), QByteArray(50, 'x'));
        m_folder.file(QStringLiteral("small.txt"), QByteArray(5, 'x'));
        m_folder.file(QStringLiteral("sub/inner.txt"));
    }

    std::unique_ptr<PaneManager> makePane(const QString& path)
    {
        PaneServices services;
        // The pane gets a pointer to the fixture's settings, so it must be destroyed before the
        // fixture, as a pane local to a test body is.
        services.app.defaults = &m_defaults;
        return std::make_unique<PaneManager>(m_local, path, PaneSide::left, services);
    }

    static void settle(PaneManager& pane)
    {
        // refreshTask() may be null, and then there is nothing to wait for.
        if (pane.refreshTask())
            QCoro::waitFor(pane.refreshTask()->waitUntilFinished());
    }

    static QStringList names(const PaneManager& pane)
    {
        QStringList result;
        for (const FileItem& row : pane.filteredItems())
            result.append(row.name());
        return result;
    }

    test::TempDir m_settings;
    test::TempDir m_folder;
    // Members are built in order of declaration, so m_settings must stay above this one, which
    // needs its path.
    UserDefaults m_defaults{m_settings(QStringLiteral("defaults.json"))};
    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

TEST_F(PaneOptionalServicesTest, ListsSortsAndNavigates)
{
    auto pane = makePane(m_folder.path());
    QCoro::waitFor(pane->refresh());
    ASSERT_FALSE(pane->error()) << pane->error()->errorDescription().toStdString();
    EXPECT_EQ(names(*pane), (QStringList{"[..]", "sub", "big.txt", "small.txt"}));

    pane->setSort(SortKey::size, SortOrder::ascending);
    EXPECT_EQ(names(*pane).mid(2), (QStringList{"small.txt", "big.txt"}));

    QCoro::waitFor(pane->navigate(m_folder(QStringLiteral("sub"))));
    EXPECT_EQ(names(*pane), (QStringList{"[..]", "inner.txt"}));
    QCoro::waitFor(pane->goBack());
    EXPECT_EQ(pane->currentPath(), m_folder.path());
    // The chosen sort outlasts the visit to sub. mid(2) skips the parent row and the folder.
    EXPECT_EQ(names(*pane).mid(2), (QStringList{"small.txt", "big.txt"}));
}

TEST_F(PaneOptionalServicesTest, SwitchesTabsShowingTheCachedListingFirst)
{
    auto pane = makePane(m_folder.path());
    QCoro::waitFor(pane->refresh());
    // Created before addTab(), so a path change that happens at once is counted too.
    QSignalSpy moved(pane.get(), &PaneManager::currentPathChanged);
    pane->addTab(m_folder(QStringLiteral("sub")));
    // A local folder is entered once its links are resolved off this thread,
    // which may already have happened.
    ASSERT_TRUE(!moved.isEmpty() || moved.wait(60000));
    settle(*pane);
    EXPECT_EQ(names(*pane), (QStringList{"[..]", "inner.txt"}));

    pane->switchTab(0);
    settle(*pane);
    EXPECT_EQ(pane->currentPath(), m_folder.path());
    EXPECT_EQ(names(*pane), (QStringList{"[..]", "sub", "big.txt", "small.txt"}));
    EXPECT_TRUE(pane->hasCachedListing(pane->tabs().at(1).id));

    pane->switchTab(1);
    // Before the fresh listing arrives.
    EXPECT_TRUE(pane->isLoading());
    // Nothing is awaited before this check, so the rows come from the listing cached for tab 1.
    EXPECT_EQ(names(*pane), (QStringList{"[..]", "inner.txt"}));
    settle(*pane);
    EXPECT_EQ(pane->currentPath(), m_folder(QStringLiteral("sub")));
}

// Without a connection store a restored server tab connects with its saved
// record alone, and a password prompt is worth offering.
TEST_F(PaneOptionalServicesTest, RestoredServerTabConnectsWithoutAConnectionStore)
{
    const StoredCredential record(StoredCredential::CredentialType::sftp, QStringLiteral("Work"),
                                  QStringLiteral("host.example"), 22, QStringLiteral("ann"));
    const QJsonArray saved{QJsonObject{
        {"path", "/srv"}, {"connection", record.toJson(StoredCredential::DateForm::referenceSeconds)}}};
    // Tab and active index must be in the settings before the pane is constructed, since it
    // restores its tabs from them.
    m_defaults.set(perSideKey(QStringLiteral("savedTabEntries."), PaneSide::left),
                   QJsonDocument(saved).toJson());
    m_defaults.set(perSideKey(QStringLiteral("savedActiveTab."), PaneSide::left), 0);
    // The factory holds this list by reference, so it is declared ahead of the pane and outlives
    // it.
    QList<StoredCredential> built;
    PaneServices services;
    services.app.defaults = &m_defaults;
    services.providerFactory = [&built](const StoredCredential& used) -> ProviderRef {
        built.append(used);
        auto server = std::make_shared<test::FakeListingProvider>();
        server->setFolder(QStringLiteral("/srv"), {{test::fileItem(QStringLiteral("a"), 0, false, "/srv")}});
        return server;
    };
    PaneManager pane(m_local, m_folder.path(), PaneSide::left, services);

    EXPECT_TRUE(QCoro::waitFor(pane.pendingConnectionCanAskForPassword()));
    QCoro::waitFor(pane.refresh());
    ASSERT_FALSE(pane.error()) << pane.error()->errorDescription().toStdString();
    EXPECT_EQ(names(pane), (QStringList{"[..]", "a"}));
    ASSERT_FALSE(built.isEmpty());
    // The saved record reaches the factory with its id unchanged and without a password, as none
    // was given to it.
    EXPECT_EQ(built.last().id, record.id);
    EXPECT_FALSE(built.last().password);
}

}  // namespace
