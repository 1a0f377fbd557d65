/*
 * Runs panes over real git repositories in a temp directory and checks the snapshot each pane
 * keeps: its branch, the state per entry, the sorting by it, and when it is dropped. A snapshot
 * arrives separately from the listing, so tests await refresh() first and then waitForSnapshot. To
 * control when an answer comes, GatedGit stands in for git and holds back the look-up of the top
 * folder until release(). Such a test declares the gate, then the service, then the pane, so that
 * they are destroyed in the opposite order.
 */
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A git that waits, before each look-up of a repository's top folder, until
// the test lets one through.
class GatedGit
{
public:
    explicit GatedGit(test::TempDir& dir)
        : m_fifo(dir(QStringLiteral("gate")))
    {
        ::mkfifo(PathCodec::encode(m_fifo).constData(), 0600);
        // Held open for both ends: the script's read never sees an end, and
        // what the test writes stays in the pipe until read.
        m_fd = ::open(PathCodec::encode(m_fifo).constData(), O_RDWR);
        // Only a call with --show-toplevel waits for a line from the pipe; the others go straight
        // on. exec replaces the shell with the real git, so its output and exit code reach the
        // caller unchanged.
        m_path = dir.file(QStringLiteral("gated-git"),
                          "#!/bin/sh\ncase \"$*\" in *--show-toplevel*) read line < \""
                              + PathCodec::encode(m_fifo) + "\" ;; esac\nexec /usr/bin/git \"$@\"\n");
        ::chmod(PathCodec::encode(m_path).constData(), 0755);
    }
    ~GatedGit() { ::close(m_fd); }

    const QString& path() const { return m_path; }
    void release(int count)
    {
        // One line lets one look-up through, so count must match the number of requests held back.
        // Lines may be written before the script asks for them.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(::write(m_fd, "go\n", 3), 3);
    }

private:
    QString m_fifo;
    QString m_path;
    int m_fd = -1;
};

// Real git in a temp repository, the user's and the system's git config kept out.
class PaneGitRefreshTest : public test::PaneFixture
{
protected:
    // The path is made canonical because git reports its top folder with symbolic links resolved.
    // With a linked temp directory, the paths in a snapshot would otherwise not match those of the
    // rows. The folder is created first, since canonicalPath() is empty for one that does not
    // exist.
    PaneGitRefreshTest()
        : m_root(QDir(m_dir.mkdir(QStringLiteral("repo"))).canonicalPath())
        , m_gitHome(m_dir.mkdir(QStringLiteral("git-home")))
        , m_gitConfig(m_dir.file(QStringLiteral("gitconfig"),
                                 "[user]\n\tname = Test\n\temail = test@example.com\n"
                                 "[init]\n\tdefaultBranch = main\n"))
    {
    }

    void git(const QStringList& arguments)
    {
        ProcessRequest request;
        request.program = QStringLiteral("/usr/bin/git");
        request.arguments = arguments;
        request.workingDirectory = m_root;
        request.environment = {{QStringLiteral("HOME"), m_gitHome},
                               {QStringLiteral("GIT_CONFIG_GLOBAL"), m_gitConfig},
                               {QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")}};
        const ProcessResult result = ProcessRunner::run(request);
        // A failing command is reported with its error output, but the ASSERT ends only this
        // helper; commit() and the test carry on.
        ASSERT_TRUE(result.succeeded())
            << arguments.join(QLatin1Char(' ')).toStdString() << ": " << result.standardError.toStdString();
    }

    QString write(const QString& relative, const QByteArray& content)
    {
        return m_dir.file(QStringLiteral("repo/") + relative, content);
    }

    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    // Commits the given files, then leaves the tree as the test changes it.
    void commit(const QStringList& files)
    {
        git({QStringLiteral("init"), QStringLiteral("-q")});
        for (const QString& file : files)
            write(file, "committed\n");
        git({QStringLiteral("add"), QStringLiteral(".")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")});
    }

    std::unique_ptr<PaneManager> pane(const QString& folder, GitStatusService* git = nullptr)
    {
        PaneServices paneServices = services();
        // Without a service of its own the pane uses the shared one from services(). A service
        // passed in must outlive the pane.
        if (git)
            paneServices.git = git;
        return std::make_unique<PaneManager>(std::make_shared<LocalProvider>(QStringLiteral("/")), folder,
                                             PaneSide::left, paneServices);
    }

    static bool waitForSnapshot(const PaneManager& pane)
    {
        // Runs the event loop while it waits, so that the answer can be delivered; false after 30
        // seconds without one.
        return QTest::qWaitFor([&pane] { return pane.gitSnapshot().has_value(); }, 30000);
    }

    static std::optional<FileItem> row(const PaneManager& pane, const QString& name)
    {
        for (const FileItem& item : pane.filteredItems()) {
            if (item.name() == name)
                return item;
        }
        return std::nullopt;
    }

    const QString m_root;
    const QString m_gitHome;
    const QString m_gitConfig;
};

// The arriving tab's repository state comes with its own listing.
TEST_F(PaneGitRefreshTest, SwitchingTabsDropsTheSnapshot)
{
    commit({QStringLiteral("tracked.txt")});
    auto shown = pane(m_root);
    QCoro::waitFor(shown->refresh());
    shown->addTab(m_root);
    ASSERT_TRUE(waitForSnapshot(*shown));
    // Both tabs show the same folder, so it is the switch and not a changed path that drops the
    // snapshot. The check follows without running the event loop, before a new answer could be
    // delivered.
    shown->switchTab(0);
    EXPECT_EQ(shown->gitSnapshot(), std::nullopt);
}

TEST_F(PaneGitRefreshTest, ShowsTheBranchAndTheStateOfEachEntryAndFolder)
{
    commit({QStringLiteral("tracked.txt"), QStringLiteral("clean.txt"), QStringLiteral("sub/inner.txt")});
    write(QStringLiteral("tracked.txt"), "changed\n");
    write(QStringLiteral("loose.txt"), "untracked\n");
    // Changes a file one level down, so the row "sub" must take its state from its contents.
    write(QStringLiteral("sub/inner.txt"), "changed\n");
    auto shown = pane(m_root);
    QCoro::waitFor(shown->refresh());
    ASSERT_TRUE(waitForSnapshot(*shown));

    EXPECT_EQ(shown->gitBranch(), QStringLiteral("main"));
    EXPECT_EQ(shown->gitSnapshot()->repoRoot, m_root);
    struct Case
    {
        QString name;
        std::optional<GitStatus> status;
    };
    // An unchanged file has no status at all, rather than a status meaning unchanged.
    for (const Case& c : {Case{QStringLiteral("tracked.txt"), GitStatus::modified},
                          Case{QStringLiteral("loose.txt"), GitStatus::untracked},
                          Case{QStringLiteral("clean.txt"), std::nullopt},
                          Case{QStringLiteral("sub"), GitStatus::modified}}) {
        const std::optional<FileItem> item = row(*shown, c.name);
        ASSERT_TRUE(item) << c.name.toStdString();
        EXPECT_EQ(shown->gitStatus(*item), c.status) << c.name.toStdString();
    }
    // The loop above has already asserted that this row exists, so it can be dereferenced.
    FileItem slashed = *row(*shown, QStringLiteral("sub"));
    slashed.path() += QLatin1Char('/');
    EXPECT_EQ(shown->gitStatus(slashed), GitStatus::modified) << "a folder is looked up without its slash";
}

TEST_F(PaneGitRefreshTest, SortingByGitStateReSortsWhenTheSnapshotArrives)
{
    commit({QStringLiteral("a-clean.txt"), QStringLiteral("c-changed.txt")});
    write(QStringLiteral("c-changed.txt"), "changed\n");
    write(QStringLiteral("b-loose.txt"), "untracked\n");
    auto shown = pane(m_root);
    // Chosen before the listing, when there is no git state to sort by yet. The names run against
    // the expected result: by name the order is a, b, c, by state it is modified, untracked,
    // unchanged, so c, b, a. Only a new sort after the snapshot gives that.
    shown->setSortKey(SortKey::git);
    QCoro::waitFor(shown->refresh());
    ASSERT_TRUE(waitForSnapshot(*shown));

    QStringList order;
    for (const FileItem& item : shown->filteredItems()) {
        if (!item.isParentDirectoryEntry())
            order.append(item.name());
    }
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("c-changed.txt,b-loose.txt,a-clean.txt"));
}

TEST_F(PaneGitRefreshTest, ASnapshotArrivingAfterThePaneLeftTheFolderIsDropped)
{
    commit({QStringLiteral("tracked.txt"), QStringLiteral("sub/inner.txt")});
    write(QStringLiteral("tracked.txt"), "changed\n");
    write(QStringLiteral("sub/inner.txt"), "changed\n");
    GatedGit gate(m_dir);
    GitStatusService gatedService(gate.path());
    auto shown = pane(m_root, &gatedService);
    QList<GitStatusSnapshot> stored;
    // The signal can also announce that the snapshot was dropped, so only emissions with a value
    // are kept.
    QObject::connect(shown.get(), &PaneManager::gitSnapshotChanged, shown.get(), [&] {
        if (shown->gitSnapshot())
            stored.append(*shown->gitSnapshot());
    });

    QCoro::waitFor(shown->refresh());
    // The gate is still shut, so the root's request is unanswered when the pane moves on.
    QCoro::waitFor(shown->navigate(path(QStringLiteral("sub"))));
    // The service answers in order: the root's snapshot, then the subfolder's.
    gate.release(2);
    ASSERT_TRUE(waitForSnapshot(*shown));

    ASSERT_EQ(stored.size(), 1) << "only the subfolder's snapshot";
    // The root's snapshot would also hold tracked.txt, which was changed too; its absence shows
    // that this one belongs to the subfolder.
    EXPECT_EQ(stored.constFirst().statusByPath,
              (GitStatusMap{{path(QStringLiteral("sub/inner.txt")), GitStatus::modified}}));
}

TEST_F(PaneGitRefreshTest, ASnapshotArrivingAfterThePaneWentIsDropped)
{
    commit({QStringLiteral("tracked.txt")});
    GatedGit gate(m_dir);
    GitStatusService gatedService(gate.path());
    auto shown = pane(m_root, &gatedService);
    QCoro::waitFor(shown->refresh());
    // The pane goes while its request is held at the gate.
    shown.reset();
    // One line is for the pane's request, the other for the one the test itself makes next.
    gate.release(2);
    EXPECT_TRUE(QCoro::waitFor(gatedService.snapshotLater(m_root)));
    // The two requests run on the I/O pool in either order: the pane's may
    // still be under way, and the service must outlive it.
    ioPool()->waitForDone();
    // Delivers what the pool has posted to this thread while the service and the gate still exist,
    // so a late answer for the destroyed pane would show up within this test.
    QCoreApplication::processEvents();
}

TEST_F(PaneGitRefreshTest, ListingNeverRunsTheRepositoryFsmonitorCommand)
{
    commit({QStringLiteral("tracked.txt")});
    const QString marker = m_dir(QStringLiteral("fsmonitor-ran"));
    const QString hook
        = m_dir.file(QStringLiteral("hook.sh"), "#!/bin/sh\ntouch '" + PathCodec::encode(marker) + "'\n");
    ::chmod(PathCodec::encode(hook).constData(), 0755);
    git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook});
    write(QStringLiteral("tracked.txt"), "changed\n");
    // Plain git status runs the command: the repository really is armed.
    git({QStringLiteral("status"), QStringLiteral("--porcelain")});
    ASSERT_TRUE(QFile::exists(marker));
    // Cleared so that a marker found at the end can only come from the pane's own git calls.
    ASSERT_TRUE(QFile::remove(marker));

    auto shown = pane(m_root);
    QCoro::waitFor(shown->refresh());
    ASSERT_TRUE(waitForSnapshot(*shown));
    // Proves that git did read the state; without this, a missing marker could simply mean that
    // nothing ran.
    EXPECT_EQ(shown->gitStatus(*row(*shown, QStringLiteral("tracked.txt"))), GitStatus::modified);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(PaneGitRefreshTest, APaneOfADerivedProviderGetsNoSnapshot)
{
    // Adds nothing to LocalProvider, so the type is the only thing that sets this pane apart from
    // the local one below.
    class DerivedLocalProvider : public LocalProvider
    {
    public:
        using LocalProvider::LocalProvider;
    };
    commit({QStringLiteral("tracked.txt")});
    write(QStringLiteral("tracked.txt"), "changed\n");
    auto derived = std::make_unique<PaneManager>(std::make_shared<DerivedLocalProvider>(QStringLiteral("/")),
                                                 m_root, PaneSide::left, services());
    QCoro::waitFor(derived->refresh());
    // A pane of the local disk asking after it has its answer only once any
    // earlier request has been answered.
    auto local = pane(m_root);
    QCoro::waitFor(local->refresh());
    ASSERT_TRUE(waitForSnapshot(*local));
    EXPECT_EQ(derived->gitSnapshot(), std::nullopt);
}

}  // namespace
