/*
 * Checks how a PaneManager changes folder: history steps, typed paths with a scheme, links on the
 * local disk, leaving an archive, the home, root and volume shortcuts, entering rows, and
 * breadcrumbs. Tables of cases cover the variations, and single tests cover steps that need their
 * own setup. Navigation calls are coroutines, so a step has to be awaited before its path, history
 * or cursor can be compared. Moving to another file system also swaps the pane's provider, which
 * affects the history that remains usable.
 */
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/ArchiveFileAbility.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/HeldIoPool.h"

#include <QDir>
#include <QFile>

#include <ostream>

namespace {

using test::fileItem;

// One step of a navigation script: "nav:<path>", "goto:<text>", "back",
// "forward" or "up".
struct HistoryCase
{
    // Becomes the suffix of the test name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    QString start;
    QStringList steps;
    // The whole history, including entries ahead of the current one; expectedIndex is the
    // zero-based position in it.
    QStringList expectedStack;
    int expectedIndex;
    QString expectedPath;
};

// GoogleTest finds PrintTo by the argument's type and uses it to describe the case; otherwise it
// would dump the bytes of the struct.
void PrintTo(const HistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class PaneNavigationTest : public test::PaneFixture
{
protected:
    // Runs one step and waits for it, so that steps do not overlap. mid(4) and mid(5) cut off
    // "nav:" and "goto:". FAIL() returns from this method alone, so after an unknown step the
    // calling test goes on, already marked as failed.
    void run(PaneManager& pane, const QString& step)
    {
        if (step.startsWith(QLatin1String("nav:")))
            QCoro::waitFor(pane.navigate(step.mid(4)));
        else if (step.startsWith(QLatin1String("goto:")))
            QCoro::waitFor(pane.goTo(step.mid(5)));
        else if (step == QLatin1String("back"))
            QCoro::waitFor(pane.goBack());
        else if (step == QLatin1String("forward"))
            QCoro::waitFor(pane.goForward());
        else if (step == QLatin1String("up"))
            QCoro::waitFor(pane.goUp());
        else
            FAIL() << "unknown step " << step.toStdString();
    }

    std::shared_ptr<test::FakeListingProvider> m_provider = std::make_shared<test::FakeListingProvider>();
};

class HistoryTable : public PaneNavigationTest, public ::testing::WithParamInterface<HistoryCase>
{
};

TEST_P(HistoryTable, StepsThroughTheHistory)
{
    const HistoryCase& c = GetParam();
    // No folder is served for these paths; the table compares path and history, not rows.
    auto pane = makePane(m_provider, c.start);
    for (const QString& step : c.steps)
        run(*pane, step);
    EXPECT_EQ(pane->historyStack(), c.expectedStack);
    EXPECT_EQ(pane->historyIndex(), c.expectedIndex);
    EXPECT_EQ(pane->currentPath(), c.expectedPath);
    EXPECT_EQ(pane->activeTab()->path, c.expectedPath);
}

// In the first case the stack is /a, /b, /c at index 2; back moves to 1, and opening /d cuts off
// /c and appends /d, which gives index 2 again. Going up appends the parent like a newly opened
// folder. "~" has no separator, so its parent as text is empty. The last three cases have no
// scheme that leads to a provider, so the typed text is taken as a path.
INSTANTIATE_TEST_SUITE_P(
    Navigation, HistoryTable,
    ::testing::Values(
        HistoryCase{"BackThenNewFolderDropsForward",
                    "/a",
                    {"nav:/b", "nav:/c", "back", "nav:/d"},
                    {"/a", "/b", "/d"},
                    2,
                    "/d"},
        HistoryCase{"BackAndForward",
                    "/a",
                    {"nav:/b", "nav:/c", "back", "back", "forward"},
                    {"/a", "/b", "/c"},
                    1,
                    "/b"},
        HistoryCase{"BackAtFirstEntryDoesNothing", "/a", {"back"}, {"/a"}, 0, "/a"},
        HistoryCase{"ForwardAtLastEntryDoesNothing", "/a", {"nav:/b", "forward"}, {"/a", "/b"}, 1, "/b"},
        HistoryCase{"SamePathIsNotPushed", "/a", {"nav:/a"}, {"/a"}, 0, "/a"},
        HistoryCase{"EntriesAreNotMerged", "/a", {"nav:/b", "nav:/a"}, {"/a", "/b", "/a"}, 2, "/a"},
        HistoryCase{"UpPushesTheParent", "/a/b", {"up"}, {"/a/b", "/a"}, 1, "/a"},
        HistoryCase{"UpAtRootDoesNothing", "/", {"up"}, {"/"}, 0, "/"},
        HistoryCase{"UpFromARelativeComponentIsTextual", "~", {"up"}, {"~", ""}, 1, ""},
        HistoryCase{
            "TypedPathNavigates", "/a", {"goto:/typed/path"}, {"/a", "/typed/path"}, 1, "/typed/path"},
        HistoryCase{
            "FileSchemeStaysLiteral", "/a", {"goto:FILE:///tmp"}, {"/a", "FILE:///tmp"}, 1, "FILE:///tmp"},
        HistoryCase{
            "UnknownSchemeStaysLiteral", "/a", {"goto:nosuch://x"}, {"/a", "nosuch://x"}, 1, "nosuch://x"},
        HistoryCase{"LeadingSeparatorIsNoScheme", "/a", {"goto:://x"}, {"/a", "://x"}, 1, "://x"}),
    [](const auto& info) { return std::string(info.param.name); });

// With folders on top, sub is in row 1 behind the parent row, so a cursor left on row 0 would not
// pass.
TEST_F(PaneNavigationTest, BackPutsTheCursorOnTheFolderJustLeft)
{
    m_provider->setFolder(QStringLiteral("/data"),
                          test::FakeFolder{{fileItem("alpha"), fileItem("sub", 0, true), fileItem("zeta")}});
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->navigate(QStringLiteral("/data/sub")));
    QCoro::waitFor(pane->goBack());
    ASSERT_TRUE(pane->currentItem());
    EXPECT_EQ(pane->currentItem()->name(), QStringLiteral("sub"));
    EXPECT_TRUE(pane->selectedIndices().isEmpty()) << "a command would act on the folder left";
}

TEST_F(PaneNavigationTest, UnchangedStepsStartNoListing)
{
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    // Taken after the first listing. Back and forward have no entry to go to, and /data is already
    // shown, so none of the three steps may ask the provider again.
    const int before = m_provider->listingCount();
    QCoro::waitFor(pane->goBack());
    QCoro::waitFor(pane->goForward());
    QCoro::waitFor(pane->navigate(QStringLiteral("/data")));
    EXPECT_EQ(m_provider->listingCount(), before);
    EXPECT_FALSE(pane->canGoBack());
}

struct SchemeCase
{
    QString typed;
    QString expectedPath;
};

class SchemeTable : public PaneNavigationTest, public ::testing::WithParamInterface<SchemeCase>
{
};

TEST_P(SchemeTable, SwitchesToTheRegisteredProvider)
{
    auto remote = std::make_shared<test::FakeListingProvider>();
    // The factory hands out the same object each time, so the pane's provider can be compared with
    // it by pointer.
    m_registry.register_(QStringLiteral("x"), [remote] { return remote; });
    auto pane = makePane(m_provider);
    // Gives the pane two history entries first, so the single entry found at the end shows that
    // the switch began a new history.
    QCoro::waitFor(pane->navigate(QStringLiteral("/data/sub")));

    QCoro::waitFor(pane->goTo(GetParam().typed));

    EXPECT_EQ(pane->provider(), remote);
    EXPECT_EQ(pane->currentPath(), GetParam().expectedPath);
    EXPECT_EQ(pane->historyStack(), QStringList{GetParam().expectedPath});
    EXPECT_FALSE(pane->canGoBack());
    EXPECT_EQ(pane->providers().value(pane->activeTab()->id), remote);
}

// What follows "://" becomes a path with a leading slash: a/b turns into /a/b, /a/b stays, and an
// empty rest gives /. Case does not matter in the scheme, so X finds the provider registered as x.
INSTANTIATE_TEST_SUITE_P(Navigation, SchemeTable,
                         ::testing::Values(SchemeCase{"x://a/b", "/a/b"}, SchemeCase{"x:///a/b", "/a/b"},
                                           SchemeCase{"X://a", "/a"}, SchemeCase{"x://", "/"}));

TEST_F(PaneNavigationTest, ALocalLinkShowsItsDestination)
{
    m_dir.mkdir("p/q");
    m_dir.mkdir("p/x");
    const QString link = m_dir(QStringLiteral("p/q/link"));
    // The target is relative to the link's own folder: ../x seen from p/q is p/x.
    ASSERT_TRUE(QFile::link(QStringLiteral("../x"), link));
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir.path());

    QCoro::waitFor(pane->navigate(link));
    EXPECT_EQ(pane->currentPath(), m_dir(QStringLiteral("p/x")));
    EXPECT_EQ(pane->historyStack().last(), m_dir(QStringLiteral("p/x")));

    // This path is no link, so it stays as typed, dot included; the pane does not normalise it.
    const QString unresolved = m_dir(QStringLiteral("p/./q"));
    QCoro::waitFor(pane->navigate(unresolved));
    EXPECT_EQ(pane->currentPath(), unresolved);
}

// The link is read on the I/O pool: while the pool is busy the pane stays.
TEST_F(PaneNavigationTest, ALocalLinkIsResolvedOffTheGuiThread)
{
    m_dir.mkdir("p/x");
    const QString link = m_dir(QStringLiteral("p/link"));
    ASSERT_TRUE(QFile::link(QStringLiteral("x"), link));
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir.path());

    // Held before navigate() is called, so the link cannot be read until release(). The call must
    // return with the old path still shown.
    test::HeldIoPool pool;
    auto resolving = pane->navigate(link);
    EXPECT_EQ(pane->currentPath(), m_dir.path());
    pool.release();
    QCoro::waitFor(std::move(resolving));
    EXPECT_EQ(pane->currentPath(), m_dir(QStringLiteral("p/x")));
}

struct LinkResolutionCase
{
    const char* name;
    ProviderTraits traits;
    bool resolves;
};

void PrintTo(const LinkResolutionCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkResolutionTable : public PaneNavigationTest,
                            public ::testing::WithParamInterface<LinkResolutionCase>
{
};

// Only the local disk itself reads its links, whatever the provider calls itself;
// a provider built on local paths shows the link's own path.
TEST_P(LinkResolutionTable, OnlyTheLocalDiskShowsALinksDestination)
{
    m_dir.mkdir("p/x");
    const QString link = m_dir(QStringLiteral("p/link"));
    ASSERT_TRUE(QFile::link(QStringLiteral("x"), link));
    m_provider->declaredTraits = GetParam().traits;
    // Both the link and its target are served, so the pane finds a folder whichever path it takes.
    m_provider->setFolder(link, test::FakeFolder{});
    m_provider->setFolder(m_dir(QStringLiteral("p/x")), test::FakeFolder{});
    auto pane = makePane(m_provider, m_dir.path());

    QCoro::waitFor(pane->navigate(link));

    EXPECT_EQ(pane->currentPath(), GetParam().resolves ? m_dir(QStringLiteral("p/x")) : link);
}

// The first two cases differ just in isLocalDisk, so that flag, and not the use of local paths,
// decides whether the link is followed.
INSTANTIATE_TEST_SUITE_P(
    Providers, LinkResolutionTable,
    ::testing::Values(LinkResolutionCase{"localDisk", {.isLocalDisk = true, .usesLocalPaths = true}, true},
                      LinkResolutionCase{"builtOnLocalPaths", {.usesLocalPaths = true}, false},
                      LinkResolutionCase{"server", {}, false}));

// The inside of an archive file that is none of the built-in archive kinds.
class ArchiveFileView : public test::FakeListingProvider, public ArchiveFileAbility
{
public:
    // path is the archive file's place on the local disk. Paths inside the archive start at /, so
    // this is what tells the pane where to go when it leaves the top.
    explicit ArchiveFileView(QString path)
        : m_path(std::move(path))
    {
        declaredTraits.isArchive = true;
    }
    const QString& archivePath() const override { return m_path; }

private:
    QString m_path;
};

TEST_F(PaneNavigationTest, UpFromAnArchivesTopReturnsToTheLocalFolderWithTheCursorOnTheArchive)
{
    // first.txt sorts ahead of pack.cpio, so a cursor merely put on the first file would not pass.
    m_dir.file("p/first.txt", "1");
    m_dir.file("p/pack.cpio", "archive");
    auto archive = std::make_shared<ArchiveFileView>(m_dir(QStringLiteral("p/pack.cpio")));
    archive->setFolder(QStringLiteral("/"), test::FakeFolder{{fileItem("member.txt", 1, false, "/")}});
    auto pane = makePane(archive, QStringLiteral("/"));
    QCoro::waitFor(pane->refresh());
    ASSERT_TRUE(pane->isInArchive());

    QCoro::waitFor(pane->goUp());

    // typeid on a reference to a polymorphic object gives its real class, so equality means
    // exactly LocalProvider and not a subclass.
    const TessalProvider& shown = *pane->provider();
    EXPECT_EQ(typeid(shown), typeid(LocalProvider));
    EXPECT_EQ(pane->currentPath(), m_dir(QStringLiteral("p")));
    ASSERT_TRUE(pane->cursorItem());
    EXPECT_EQ(pane->cursorItem()->name(), QStringLiteral("pack.cpio"));
}

TEST_F(PaneNavigationTest, HomeAndRootFromAnotherProviderSwitchToTheLocalDisk)
{
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->goToRoot());
    const TessalProvider& shown = *pane->provider();
    EXPECT_EQ(typeid(shown), typeid(LocalProvider));
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/"));
    QCoro::waitFor(pane->goHome());
    EXPECT_EQ(pane->currentPath(), QDir::homePath());
    // /data is missing because the change of provider began a new history at /. The step home
    // stayed on the local disk and was appended.
    EXPECT_EQ(pane->historyStack(), (QStringList{"/", QDir::homePath()}));
}

TEST_F(PaneNavigationTest, VolumesLeadToTheUsersMountRootOnTheLocalDisk)
{
    auto pane = makePane(m_provider);
    // The pane starts on the fake provider, so it has to change provider as well as path.
    QCoro::waitFor(pane->goToVolumes());
    const TessalProvider& shown = *pane->provider();
    EXPECT_EQ(typeid(shown), typeid(LocalProvider));
    EXPECT_EQ(pane->currentPath(), AppPaths::mountRoot());
    EXPECT_FALSE(pane->error());
}

TEST_F(PaneNavigationTest, EnterOpensFoldersGoesUpFromParentRowAndIgnoresTheRest)
{
    m_provider->setFolder(QStringLiteral("/data"),
                          test::FakeFolder{{fileItem("file.txt"), fileItem("sub", 0, true)}});
    m_provider->setFolder(QStringLiteral("/data/sub"), test::FakeFolder{});
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    // A copy, because entering sub replaces the pane's rows while the loop below is still going
    // through this list.
    const QList<FileItem> rows = pane->filteredItems();
    ASSERT_TRUE(rows.first().isParentDirectoryEntry());

    // One before the first row and one past the last: neither is a row, so the pane stays where it
    // is.
    for (int index : {-1, int(rows.size())}) {
        QCoro::waitFor(pane->enter(index));
        EXPECT_EQ(pane->currentPath(), QStringLiteral("/data"));
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).name() == QLatin1String("file.txt"))
            QCoro::waitFor(pane->enter(i));
    }
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/data"));
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).name() == QLatin1String("sub"))
            QCoro::waitFor(pane->enter(i));
    }
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/data/sub"));
    // sub is empty, so after this listing row 0 is its parent row, and entering it goes up to
    // /data.
    QCoro::waitFor(pane->refresh());
    QCoro::waitFor(pane->enter(0));
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/data"));
}

TEST_F(PaneNavigationTest, BreadcrumbsDropEmptyPieces)
{
    // Splitting //a//b/ gives empty pieces before, between and after a and b, and they are
    // dropped. The root has no other pieces, so its list is empty.
    const QList<std::pair<QString, QStringList>> cases{
        {"/", {}}, {"/Users/ann", {"Users", "ann"}}, {"//a//b/", {"a", "b"}}};
    auto pane = makePane(m_provider);
    for (const auto& [path, expected] : cases) {
        pane->setCurrentPath(path);
        EXPECT_EQ(pane->breadcrumbs(), expected) << path.toStdString();
    }
}

// After a tab switch onto another file system, Back must not apply the
// other provider's folder to the one shown.
TEST_F(PaneNavigationTest, BackNeverCrossesToAnotherProvidersEntry)
{
    auto remote = std::make_shared<test::FakeListingProvider>();
    auto pane = makePane(m_provider, QStringLiteral("/a"));
    pane->addTab();
    // Tab 1 moves to the remote provider while tab 0 stays on the first one. After the return to
    // tab 0 the entry behind /a is /remote, which belongs to the other provider, so going back
    // must do nothing.
    QCoro::waitFor(pane->switchProvider(remote, QStringLiteral("/remote"), std::nullopt, false));
    pane->switchTab(0);
    QCoro::waitFor(pane->refreshTask()->waitUntilFinished());

    EXPECT_EQ(pane->historyStack(), (QStringList{"/remote", "/a"}));
    EXPECT_EQ(pane->provider(), m_provider);
    EXPECT_FALSE(pane->canGoBack());
    QCoro::waitFor(pane->goBack());
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/a"));
    EXPECT_EQ(pane->provider(), m_provider);
}

}  // namespace
