/*
 * Checks how a choice made in the sidebar becomes work on the two panes or a call to a service.
 * The router is built on a real pane controller, with services that record their arguments in the
 * fixture's lists. Folder and connection choices and ejected volumes are waited for through the
 * event loop, while the results of a tag or saved search are read directly after the call. The
 * last test drives a recorder that reports the folders a pane has listed.
 */
#include "Quillmast/model/sidebar/SidebarRouter.h"

#include "Quillmast/model/search/SavedSearch.h"
#include "Quillmast/model/sidebar/RecentFolderRecorder.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTest>

namespace {

// Holds the arguments of one connect request. The optionals stay optionals, so a test can tell a
// value that was not passed from one that was passed empty.
struct ConnectCall
{
    QString kind;
    QMap<QString, QString> config;
    std::optional<QString> password;
    std::optional<QString> nickname;
    std::optional<StoredCredential> credential;
};

class SidebarRouterTest : public test::PaneFixture
{
protected:
    // Data and Data2 begin with the same text, which the eject test depends on. mkpath() creates
    // the parent folders too, so "Volumes/Data" can be shown itself.
    SidebarRouterTest()
    {
        for (const char* name : {"a", "b", "Volumes/Data/x", "Volumes/Data2/x"})
            QDir().mkpath(folder(QString::fromLatin1(name)));
    }

    QString folder(const QString& name) const { return m_home.path() + u'/' + name; }

    // Runs in the initialiser of m_router, before m_saved, m_connects and m_searches are
    // constructed. It may therefore only capture this; the lambdas touch those lists when they are
    // called later.
    SidebarRouterServices routing()
    {
        SidebarRouterServices services;
        // Reads m_saved at the time of the call, so a test can fill it after the router exists. An
        // id that no record has gives std::nullopt.
        services.loadCredential = [this](const QUuid& id) -> std::optional<StoredCredential> {
            for (const StoredCredential& record : m_saved) {
                if (record.id == id)
                    return record;
            }
            return std::nullopt;
        };
        services.connectWithConfig = [this](const QString& kind, const QMap<QString, QString>& config,
                                            std::optional<QString> password, std::optional<QString> nickname,
                                            std::optional<StoredCredential> credential) {
            m_connects.append({kind, config, password, nickname, credential});
        };
        services.runSavedSearch = [this](const SavedSearch& search) { m_searches.append(search.name); };
        // Makes a new provider for each call, so a pane that gets one from here never shares it
        // with another.
        services.makeLocalProvider = [] { return std::make_shared<LocalProvider>(QStringLiteral("/")); };
        return services;
    }

    PaneManager& left() { return m_panes.leftPaneManager(); }
    PaneManager& right() { return m_panes.rightPaneManager(); }

    // Runs the event loop until the condition holds, for ten seconds at most. ASSERT_TRUE returns
    // from this helper only, so after a timeout the calling test records a failure and goes on.
    static void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(QTest::qWaitFor(done, 10000)); }

    // Returns when the navigation has finished, so the pane's path can be read on the next line.
    void show(PaneManager& pane, const QString& path) { QCoro::waitFor(pane.navigate(path)); }

    test::ScopedHome m_home;
    // Has to come before m_router, which takes it in its initialiser.
    DualPaneController m_panes{services()};
    SidebarRouter m_router{m_panes, routing()};
    QList<StoredCredential> m_saved;
    QList<ConnectCall> m_connects;
    QStringList m_searches;
};

TEST_F(SidebarRouterTest, AFolderOnTheLocalDiskIsAPlainNavigationInTheSameProvider)
{
    show(left(), folder("a"));
    const auto provider = left().provider();
    // Created before the choice is made, so the signal cannot be lost.
    QSignalSpy shown(&m_router, &SidebarRouter::pathShown);
    m_router.didSelectPath(folder("b"));
    // Nothing happens before the sidebar's call has returned.
    EXPECT_EQ(left().currentPath(), folder("a"));
    waitFor([&shown] { return shown.count() == 1; });
    EXPECT_EQ(left().currentPath(), folder("b"));
    // The same provider object and a usable back step show that the pane navigated and did not
    // switch providers.
    EXPECT_EQ(left().provider(), provider);
    EXPECT_TRUE(left().canGoBack());
}

TEST_F(SidebarRouterTest, AFolderPickLeavesAShareOrServerForANewLocalDisk)
{
    auto share = std::make_shared<test::FakeListingProvider>();
    // The share declares local paths but is not the local provider, so the pick must still lead to
    // a new local provider instead of a navigation inside the share.
    share->declaredTraits.usesLocalPaths = true;
    share->setFolder(QStringLiteral("/docs"), {});
    QCoro::waitFor(left().switchProvider(share, QStringLiteral("/docs"), std::nullopt, false));
    ASSERT_FALSE(left().isLocalProvider());

    QSignalSpy shown(&m_router, &SidebarRouter::pathShown);
    m_router.didSelectPath(folder("b"));
    waitFor([&shown] { return shown.count() == 1; });
    EXPECT_TRUE(left().isLocalProvider());
    EXPECT_NE(left().provider(), share);
    EXPECT_EQ(left().currentPath(), folder("b"));
    // Leaving the share disconnects it, and does so exactly once.
    EXPECT_EQ(share->disconnectCount(), 1);
}

TEST_F(SidebarRouterTest, AFolderGoesToThePaneActiveWhenTheWorkRuns)
{
    show(left(), folder("a"));
    show(right(), folder("a"));
    m_panes.activatePane(PaneSide::left);
    QSignalSpy shown(&m_router, &SidebarRouter::pathShown);
    m_router.didSelectPath(folder("b"));
    // Changes the active pane after the choice but before the queued work runs. The right pane
    // gets the folder, so the target is looked up when the work runs and not when the choice is
    // made.
    m_panes.activatePane(PaneSide::right);
    waitFor([&shown] { return shown.count() == 1; });
    EXPECT_EQ(right().currentPath(), folder("b"));
    EXPECT_EQ(left().currentPath(), folder("a"));
}

TEST_F(SidebarRouterTest, AConnectionPassesTheSavedRecordOnlyWhenItsIdFindsOne)
{
    StoredCredential saved(StoredCredential::CredentialType::sftp, QStringLiteral("web"), QStringLiteral("h"),
                           22, QStringLiteral("me"));
    // Set, but to an empty text, unlike a password that is not there at all.
    saved.password = QString();
    saved.nickname = QStringLiteral("Web");
    m_saved = {saved};
    // Never added to m_saved, so its id is well formed but finds no record.
    const StoredCredential deleted(StoredCredential::CredentialType::sftp, QStringLiteral("old"),
                                   QStringLiteral("h"), 22, QStringLiteral("me"));
    // Three ways to find nothing: no id, a text that is not a UUID, and an id without a record. In
    // each of them the connect call is still made, with the config unchanged.
    const struct
    {
        const char* name;
        QMap<QString, QString> config;
        bool found;
    } cases[] = {
        {"saved", {{"id", saved.idText()}, {"host", "h"}}, true},
        {"no id", {{"host", "h"}}, false},
        {"not a uuid", {{"id", "web"}}, false},
        {"deleted", {{"id", deleted.idText()}}, false},
    };
    for (const auto& item : cases) {
        // Cleared so that the wait for a size of 1 can only be met by the call of this case.
        m_connects.clear();
        m_router.didSelectConnection(QStringLiteral("sftp"), QStringLiteral("Web"), item.config);
        waitFor([this] { return m_connects.size() == 1; });
        const ConnectCall& call = m_connects.first();
        EXPECT_EQ(call.kind, "sftp") << item.name;
        EXPECT_EQ(call.config, item.config) << item.name;
        if (item.found) {
            // The stored password is passed on as it is, empty included.
            EXPECT_EQ(call.password, std::optional<QString>(QString())) << item.name;
            EXPECT_EQ(call.nickname, std::optional<QString>(QStringLiteral("Web"))) << item.name;
            ASSERT_TRUE(call.credential) << item.name;
            EXPECT_EQ(call.credential->id, saved.id) << item.name;
        } else {
            EXPECT_FALSE(call.password) << item.name;
            EXPECT_FALSE(call.nickname) << item.name;
            EXPECT_FALSE(call.credential) << item.name;
        }
    }
}

TEST_F(SidebarRouterTest, AnEjectedVolumeSendsThePanesOnItHomeByAPlainPrefixTest)
{
    // The test compares the start of the path as text: "Volumes/Data2/x" begins with
    // "Volumes/Data", so that pane goes home too, while "a" stays where it is.
    const struct
    {
        const char* name;
        QString left;
        QString right;
        bool leftHome;
        bool rightHome;
    } cases[] = {
        {"both panes on it", "Volumes/Data/x", "Volumes/Data", true, true},
        {"a longer name shares the prefix", "Volumes/Data2/x", "a", true, false},
        {"no pane on it", "a", "b", false, false},
    };
    for (const auto& item : cases) {
        // Both panes are placed again for each case, since the one before may have left them at
        // home.
        show(left(), folder(item.left));
        show(right(), folder(item.right));
        m_router.didEjectVolume(folder("Volumes/Data"));
        const QString home = m_home.path();
        waitFor([&] {
            return (left().currentPath() == home) == item.leftHome
                && (right().currentPath() == home) == item.rightHome && !left().isLoading()
                && !right().isLoading();
        });
        // In the last case nothing is expected to move, so the wait can end at once. This gives
        // queued work a turn before the final checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(left().currentPath() == home, item.leftHome) << item.name;
        EXPECT_EQ(right().currentPath() == home, item.rightHome) << item.name;
    }
}

TEST_F(SidebarRouterTest, ATagListsItsItemsAndASavedSearchRunsInFullSearch)
{
    // No wait follows, because the pane already has the tag name when this call returns.
    m_router.didSelectTag(QStringLiteral("Red"));
    EXPECT_EQ(left().activeTagSearchName(), std::optional<QString>(QStringLiteral("Red")));
    SavedSearch search;
    search.name = QStringLiteral("Logs");
    m_router.didSelectSavedSearch(search);
    EXPECT_EQ(m_searches, QStringList{"Logs"});
}

TEST_F(SidebarRouterTest, APaneRecordsEachLocalFolderItListedAfterANavigation)
{
    QStringList recorded;
    // Declared after the list that its callback refers to, so it is destroyed before that list.
    RecentFolderRecorder recorder(left().location(), left().load(),
                                  [&recorded](const QString& path) { recorded.append(path); });
    show(left(), folder("a"));
    show(left(), folder("b"));
    // Lists the folder "b" a second time without a navigation, and the expected list shows that
    // this adds no entry.
    QCoro::waitFor(left().refresh());
    // A folder that cannot be listed is not recorded.
    show(left(), folder("missing"));
    EXPECT_EQ(recorded, (QStringList{folder("a"), folder("b")}));
}

}  // namespace
