/*
 * Follows git's output from raw status letters to a status per path, and on to the folders above
 * each path. The first tests hand values and raw bytes straight to the functions, the parser and
 * the snapshot type; the later ones drive GitStatusService on real repositories in a temp folder.
 * Their fixture starts with an empty folder that is not yet a repository, so a test runs git init
 * or initWithCommit before it expects results. Set-up goes through a helper that runs git
 * directly, which also gives an independent answer to compare the service with.
 */
#include "Quillmast/model/git/GitStatusService.h"

#include "Quillmast/model/git/GitStatusParser.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/support/GitSandbox.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Resolves symbolic links, because git names a repository by its real path and expected paths are
// compared as exact text. The folder must already exist: canonicalFilePath returns an empty string
// for a missing one.
QString dirPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Real git in temp repositories, with the user's and the system's git
// config kept out.
class GitStatusServiceTest : public ::testing::Test
{
protected:
    // Only creates the folder. Leaving out git init lets a test look at a repository without
    // commits, or at no repository.
    void SetUp() override { m_root = dirPath(m_dir.mkdir(QStringLiteral("repo"))); }

    QByteArray git(const QStringList& arguments, const QString& dir = {})
    {
        return test::GitSandbox::run(arguments, dir.isEmpty() ? m_root : dir);
    }

    // Replaces the content if the file exists. Callers pass names such as "fresh/deep/file.txt"
    // without creating the folders first, so the call below has to make them.
    QString write(const QString& relative, const QByteArray& content)
    {
        return m_dir.file(QStringLiteral("repo/") + relative, content);
    }

    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    // Commits one file for each kind of change a test makes later: an edit, an edit in a
    // subfolder, a rename and a deletion. The exact texts matter, since tests compare "one\n" and
    // "inner\n" with what HEAD returns.
    void initWithCommit()
    {
        git({QStringLiteral("init"), QStringLiteral("-q")});
        write(QStringLiteral("tracked.txt"), "one\n");
        write(QStringLiteral("sub/inner.txt"), "inner\n");
        write(QStringLiteral("old-name.txt"), "to be renamed\n");
        write(QStringLiteral("doomed.txt"), "to be deleted\n");
        write(QStringLiteral(".gitignore"), "*.log\n");
        git({QStringLiteral("add"), QStringLiteral(".")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")});
    }

    test::TempDir m_dir;
    // Must stay below m_dir: members are initialised in declaration order, and this initialiser
    // already calls m_dir.
    test::GitSandbox m_sandbox{m_dir(QStringLiteral("gitconfig"))};
    QString m_root;
    GitStatusService m_service;
};

}  // namespace

// Each status must survive the trip to its raw text and back. The priorities rank conflicted (5)
// over deleted (4), modified (3), added (2) and untracked (1); merging and folder aggregation
// below depend on that order.
TEST(GitStatus, RawValuesBadgesAndPriorities)
{
    struct Case
    {
        GitStatus status;
        const char* raw;
        const char* badge;
        int priority;
    };
    for (const Case& c :
         {Case{GitStatus::modified, "modified", "M", 3}, Case{GitStatus::added, "added", "A", 2},
          Case{GitStatus::deleted, "deleted", "D", 4}, Case{GitStatus::untracked, "untracked", "?", 1},
          Case{GitStatus::conflicted, "conflicted", "!", 5}}) {
        EXPECT_EQ(toRaw(c.status), QLatin1String(c.raw));
        EXPECT_EQ(gitStatusFromRaw(QLatin1String(c.raw)), c.status);
        EXPECT_EQ(badgeText(c.status), QLatin1String(c.badge));
        EXPECT_EQ(priority(c.status), c.priority);
    }
    // The raw text is matched with its case, and an unknown word gives nullopt instead of some
    // default. There is no renamed status: a rename counts as modified.
    EXPECT_EQ(gitStatusFromRaw(QStringLiteral("Modified")), std::nullopt);
    EXPECT_EQ(gitStatusFromRaw(QStringLiteral("renamed")), std::nullopt);
}

// The order of the rules decides mixed pairs, not the priorities. Conflict pairs come first, so
// "AA" and "DD" never reach the rules for A and D. Then M beats A ("AM" is modified), A beats D
// ("AD" is added) and D beats R ("RD" is deleted). "MD" is therefore modified although deleted has
// the higher priority.
TEST(GitStatus, StatusLettersFollowTheFirstMatchingRule)
{
    struct Case
    {
        const char* letters;
        std::optional<GitStatus> status;
    };
    for (const Case& c :
         {Case{"??", GitStatus::untracked}, Case{"UU", GitStatus::conflicted},
          Case{"AU", GitStatus::conflicted}, Case{"AA", GitStatus::conflicted},
          Case{"DD", GitStatus::conflicted}, Case{"AM", GitStatus::modified}, Case{"MD", GitStatus::modified},
          Case{" M", GitStatus::modified}, Case{"AD", GitStatus::added}, Case{"A ", GitStatus::added},
          Case{"RD", GitStatus::deleted}, Case{" D", GitStatus::deleted}, Case{"R ", GitStatus::modified},
          Case{"C ", GitStatus::modified}, Case{" T", std::nullopt}, Case{"!!", std::nullopt},
          Case{"  ", std::nullopt}}) {
        EXPECT_EQ(gitStatusFromLetters(QLatin1Char(c.letters[0]), QLatin1Char(c.letters[1])), c.status)
            << c.letters;
    }
}

TEST(GitStatus, MergeKeepsTheHigherPriorityAndTheCurrentOnATie)
{
    // Untracked has the lowest priority, so its win here shows that having no status yet loses
    // even to the weakest one.
    EXPECT_EQ(mergeGitStatus(std::nullopt, GitStatus::untracked), GitStatus::untracked);
    EXPECT_EQ(mergeGitStatus(GitStatus::modified, GitStatus::added), GitStatus::modified);
    EXPECT_EQ(mergeGitStatus(GitStatus::modified, GitStatus::deleted), GitStatus::deleted);
    EXPECT_EQ(mergeGitStatus(GitStatus::deleted, GitStatus::conflicted), GitStatus::conflicted);
}

// A rename or copy record is followed by the old name as a field of its own, which must not become
// an entry. " T" and "!!" have no status, and "ab" is too short to hold a path. The last two
// records name the same path: modified (3) and deleted (4) merge to deleted. The slash after
// "folder" is dropped, so the key matches a path written without one.
TEST(GitStatusParser, ReadsRenamesFoldersAndSkipsWhatHasNoState)
{
    const char raw[] = "R  new.txt\0old.txt\0C  copy.txt\0orig.txt\0?? folder/\0 T link\0!! x.log\0"
                       "ab\0 M dir/a b;c.txt\0 D dir/a b;c.txt\0";
    // The length must be given, because a QByteArray built from the pointer alone would end at the
    // first NUL and hold just "R  new.txt". The minus one drops the terminator the compiler adds,
    // while the NUL written at the end of the literal stays.
    const QByteArray output(raw, sizeof raw - 1);
    const GitStatusMap statuses = GitStatusParser::parse(output, QStringLiteral("/repo/"));
    const GitStatusMap expected{{QStringLiteral("/repo/new.txt"), GitStatus::modified},
                                {QStringLiteral("/repo/copy.txt"), GitStatus::modified},
                                {QStringLiteral("/repo/folder"), GitStatus::untracked},
                                {QStringLiteral("/repo/dir/a b;c.txt"), GitStatus::deleted}};
    EXPECT_EQ(statuses, expected);
}

struct UnsoundRecord
{
    // Becomes part of the test's name, where GoogleTest accepts letters and digits but no spaces.
    const char* name;
    QByteArray record;
};

class GitStatusParserUnsoundRecord : public testing::TestWithParam<UnsoundRecord>
{};

// A record git never writes must not name a path outside the repository or
// a second spelling of one inside it; a sound record beside it still counts.
TEST_P(GitStatusParserUnsoundRecord, IsLeftOutAndTheNextRecordStillReads)
{
    // The 13 bytes are a NUL that ends the unsound record, the 11 characters of " M kept.txt" and
    // the closing NUL. Without the explicit length the text would stop at its first byte.
    const QByteArray output = GetParam().record + QByteArray("\0 M kept.txt\0", 13);
    const GitStatusMap expected{{QStringLiteral("/repo/kept.txt"), GitStatus::modified}};
    EXPECT_EQ(GitStatusParser::parse(output, QStringLiteral("/repo")), expected);
}

// In ParentStepInside the path enters a and then climbs twice, so it ends beside /repo even though
// it starts inside. In NoSpaceAfterTheLetters, skipping three characters blindly would turn "
// Mc/m:ain.c" into the path "/m:ain.c".
INSTANTIATE_TEST_SUITE_P(
    GitStatusParser, GitStatusParserUnsoundRecord,
    testing::Values(UnsoundRecord{"NoSpaceAfterTheLetters", " Mc/m:ain.c"},
                    UnsoundRecord{"AbsolutePath", " M /etc/passwd"},
                    UnsoundRecord{"ParentStep", "?? ../outside.txt"},
                    UnsoundRecord{"ParentStepInside", " M a/../../outside.txt"},
                    UnsoundRecord{"DotStep", " M ./a.txt"},
                    UnsoundRecord{"EmptyStep", " M a//b.txt"},
                    UnsoundRecord{"OnlyASlash", "?? /"}),
    [](const testing::TestParamInfo<UnsoundRecord>& info) { return std::string(info.param.name); });

// A folder takes the highest priority found anywhere below it. /repo/a holds an untracked file in
// b and a deleted d.txt, so it is deleted (4 over 1), while /repo/a/b sees just the untracked
// file. The files themselves are not keys in this map.
TEST(GitStatusSnapshot, AggregatesEveryFolderUpToTheRoot)
{
    const GitStatusSnapshot snapshot(QStringLiteral("/repo"), QStringLiteral("main"),
                                     {{QStringLiteral("/repo/a/b/c.txt"), GitStatus::untracked},
                                      {QStringLiteral("/repo/a/d.txt"), GitStatus::deleted}});
    const GitStatusMap expected{{QStringLiteral("/repo/a"), GitStatus::deleted},
                                {QStringLiteral("/repo/a/b"), GitStatus::untracked},
                                {QStringLiteral("/repo"), GitStatus::deleted}};
    EXPECT_EQ(snapshot.aggregateByDirectory, expected);

    // With "/" as the repository root no folder is aggregated, not even the root itself.
    const GitStatusSnapshot atTop(QStringLiteral("/"), std::nullopt,
                                  {{QStringLiteral("/x"), GitStatus::added}});
    EXPECT_TRUE(atTop.aggregateByDirectory.isEmpty());
}

TEST_F(GitStatusServiceTest, SnapshotShowsBranchAndEveryKindOfChange)
{
    initWithCommit();
    write(QStringLiteral("tracked.txt"), "two\n");
    write(QStringLiteral("staged.txt"), "new\n");
    git({QStringLiteral("add"), QStringLiteral("staged.txt")});
    write(QStringLiteral("loose.txt"), "untracked\n");
    // Git reports a wholly untracked folder as one entry, so the snapshot lists "fresh" and
    // neither "deep" nor the file in it.
    write(QStringLiteral("fresh/deep/file.txt"), "untracked folder\n");
    write(QStringLiteral("noise.log"), "ignored\n");
    git({QStringLiteral("mv"), QStringLiteral("old-name.txt"), QStringLiteral("new-name.txt")});
    // Removed from disk without telling git, so the deletion is in the working tree and not in the
    // index.
    QFile::remove(path(QStringLiteral("doomed.txt")));

    const std::optional<GitStatusSnapshot> snapshot = m_service.snapshot(m_root);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->repoRoot, m_root);
    EXPECT_EQ(snapshot->branch, QStringLiteral("main"));
    // The whole map is compared, which also proves what is absent: noise.log is ignored through
    // .gitignore, and the rename leaves no entry for old-name.txt.
    const GitStatusMap expected{{path(QStringLiteral("tracked.txt")), GitStatus::modified},
                                {path(QStringLiteral("staged.txt")), GitStatus::added},
                                {path(QStringLiteral("loose.txt")), GitStatus::untracked},
                                {path(QStringLiteral("fresh")), GitStatus::untracked},
                                {path(QStringLiteral("new-name.txt")), GitStatus::modified},
                                {path(QStringLiteral("doomed.txt")), GitStatus::deleted}};
    EXPECT_EQ(snapshot->statusByPath, expected);
    // All six changed paths lie directly in the root, so the root is the sole aggregated folder.
    // The deleted file (4) outranks the modified ones (3).
    EXPECT_EQ(snapshot->aggregateByDirectory, (GitStatusMap{{m_root, GitStatus::deleted}}));
}

// As a glob, "[b]" is a character class that matches the folder "b" and not the folder "[b]". A
// service that passed the name on as a pattern would report b/other.txt here.
TEST_F(GitStatusServiceTest, SnapshotOfASubfolderSeesOnlyItsSubtreeTakingTheNameLiterally)
{
    initWithCommit();
    write(QStringLiteral("sub/inner.txt"), "changed\n");
    write(QStringLiteral("b/other.txt"), "a glob [b] would match this\n");
    write(QStringLiteral("[b]/mine.txt"), "only this\n");
    write(QStringLiteral("tracked.txt"), "outside\n");

    const auto sub = m_service.snapshot(path(QStringLiteral("sub")));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->statusByPath,
              (GitStatusMap{{path(QStringLiteral("sub/inner.txt")), GitStatus::modified}}));
    EXPECT_EQ(sub->aggregateByDirectory.value(path(QStringLiteral("sub"))), GitStatus::modified);
    // Aggregation climbs to the repository root, not just to the folder asked for. The root shows
    // modified because of sub/inner.txt; the edit to tracked.txt was never read.
    EXPECT_EQ(sub->aggregateByDirectory.value(m_root), GitStatus::modified);

    const auto bracketed = m_service.snapshot(path(QStringLiteral("[b]")));
    ASSERT_TRUE(bracketed);
    EXPECT_EQ(bracketed->statusByPath, (GitStatusMap{{path(QStringLiteral("[b]")), GitStatus::untracked}}));
}

TEST_F(GitStatusServiceTest, NoSnapshotOutsideARepositoryOrWithoutGit)
{
    const QString plain = m_dir.mkdir(QStringLiteral("plain"));
    EXPECT_EQ(m_service.snapshot(plain), std::nullopt);
    EXPECT_EQ(m_service.snapshot(m_dir(QStringLiteral("missing"))), std::nullopt);
    initWithCommit();
    // The constructor takes the path of the git program, and nothing exists at this one. The
    // repository itself is sound by now, so the failures below come from git not starting, and
    // each call reports them in its own return type.
    GitStatusService withoutGit(m_dir(QStringLiteral("no-git")));
    EXPECT_EQ(withoutGit.snapshot(m_root), std::nullopt);
    EXPECT_FALSE(withoutGit.stage(path(QStringLiteral("tracked.txt"))));
    EXPECT_FALSE(withoutGit.push(m_root).success);
}

TEST_F(GitStatusServiceTest, BranchIsTheShortIdWhenDetachedAndAbsentWithoutCommits)
{
    git({QStringLiteral("init"), QStringLiteral("-q")});
    write(QStringLiteral("first.txt"), "x\n");
    // Before the first commit HEAD has no commit to name. The snapshot must still exist and list
    // files; just the branch is missing.
    const auto empty = m_service.snapshot(m_root);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->branch, std::nullopt);
    EXPECT_EQ(empty->statusByPath, (GitStatusMap{{path(QStringLiteral("first.txt")), GitStatus::untracked}}));

    git({QStringLiteral("add"), QStringLiteral(".")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("one")});
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    // Git is asked for the short id because its length is not fixed: git lengthens it when a
    // shorter one would be ambiguous.
    const QString shortId = QString::fromUtf8(
        git({QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD")}).trimmed());
    EXPECT_EQ(m_service.snapshot(m_root)->branch, shortId);
}

TEST_F(GitStatusServiceTest, ReadingStatusNeverRunsTheRepositoryFsmonitorHook)
{
    initWithCommit();
    const QString marker = m_dir(QStringLiteral("fsmonitor-ran"));
    const QString hook = m_dir.file(QStringLiteral("hook.sh"), "#!/bin/sh\ntouch \"$QM_MARKER\"\n");
    ::chmod(PathCodec::encode(hook).constData(), 0755);
    git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook});
    write(QStringLiteral("tracked.txt"), "changed\n");
    // The hook runs as a child of git and inherits this process's environment, which is how it
    // learns where to leave the marker.
    qputenv("QM_MARKER", PathCodec::encode(marker));

    // Plain git status runs the hook: the repository really is armed.
    git({QStringLiteral("status"), QStringLiteral("--porcelain")});
    ASSERT_TRUE(QFile::exists(marker));
    // Without this the marker left by the plain git status would still be there, and the last
    // check would fail whatever the service did.
    QFile::remove(marker);

    const auto snapshot = m_service.snapshot(m_root);
    ASSERT_TRUE(snapshot);
    // Finding the change shows that the service really examined the working tree, so a missing
    // marker cannot be explained by git having done nothing.
    EXPECT_EQ(snapshot->statusByPath.value(path(QStringLiteral("tracked.txt"))), GitStatus::modified);
    EXPECT_TRUE(m_service.allChangedFiles(m_root));
    EXPECT_TRUE(m_service.showHead(path(QStringLiteral("tracked.txt"))));
    qunsetenv("QM_MARKER");
    EXPECT_FALSE(QFile::exists(marker));
}

struct RepositoryCodeCase
{
    const char* name;
    // git config key set to the marker script.
    const char* configKey;
    // Written to .gitattributes; empty for none.
    const char* attributes;
    // A plain git command that runs the script: proof the repository is armed.
    QStringList armedBy;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class GitRepositoryCodeTest : public GitStatusServiceTest, public ::testing::WithParamInterface<RepositoryCodeCase>
{
};

// Looking at a repository must never run the filters or diff drivers its
// own configuration names: a cloned repository could arm them.
TEST_P(GitRepositoryCodeTest, LookingNeverRunsIt)
{
    const RepositoryCodeCase& c = GetParam();
    initWithCommit();
    const QString marker = m_dir(QStringLiteral("repository-code-ran"));
    // The script has to serve in several roles. Git calls a textconv driver with one file name and
    // feeds a clean filter through standard input. In both cases the script passes the content on
    // unchanged, so the marker is its only visible effect.
    const QString script = m_dir.file(QStringLiteral("armed.sh"),
                                      "#!/bin/sh\ntouch \"$QM_MARKER\"\n"
                                      "if [ $# -eq 1 ] && [ -f \"$1\" ]; then cat \"$1\"; else cat; fi\n");
    ::chmod(PathCodec::encode(script).constData(), 0755);
    git({QStringLiteral("config"), QString::fromLatin1(c.configKey), script});
    // With required set, git treats a failing filter as an error and does not fall back to the
    // unfiltered content. Breaking the filter is thus no way to avoid it: status and diff would
    // fail with it. The setting has no effect in the cases that assign no filter.
    git({QStringLiteral("config"), QStringLiteral("filter.evil.required"), QStringLiteral("true")});
    // This file is untracked itself, so the checks below look up tracked.txt alone and do not
    // compare the whole map.
    write(QStringLiteral(".gitattributes"), c.attributes);
    // Same size as the committed text, so only its content tells it apart.
    write(QStringLiteral("tracked.txt"), "two\n");
    qputenv("QM_MARKER", PathCodec::encode(marker));

    // A process filter fails the protocol after it has run: only its start counts.
    ProcessRequest armed;
    armed.program = QStringLiteral("/usr/bin/git");
    armed.arguments = c.armedBy;
    armed.workingDirectory = m_root;
    // The result is ignored because git itself may report failure in the processFilter case. The
    // marker alone decides whether the repository is armed.
    ProcessRunner::run(armed);
    ASSERT_TRUE(QFile::exists(marker));
    QFile::remove(marker);

    const auto snapshot = m_service.snapshot(m_root);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->statusByPath.value(path(QStringLiteral("tracked.txt"))), GitStatus::modified);
    EXPECT_TRUE(m_service.allChangedFiles(m_root));
    const std::optional<QString> diff = m_service.diff(path(QStringLiteral("tracked.txt")));
    ASSERT_TRUE(diff);
    // Both sides must be the plain file texts: "+two" from the working tree here, and "one\n" from
    // HEAD below.
    EXPECT_TRUE(diff->contains(QStringLiteral("+two"))) << diff->toStdString();
    EXPECT_EQ(m_service.showHead(path(QStringLiteral("tracked.txt"))), QStringLiteral("one\n"));
    qunsetenv("QM_MARKER");
    EXPECT_FALSE(QFile::exists(marker));
}

// The names "evil" and "conv" tie each config key to the attribute that assigns it to tracked.txt;
// diff.external needs none, as it applies to every file. The filters are armed by git status,
// which must pass the content through them to compare it. The diff drivers start only when git
// produces a diff.
INSTANTIATE_TEST_SUITE_P(
    Drivers, GitRepositoryCodeTest,
    ::testing::Values(
        RepositoryCodeCase{"cleanFilter", "filter.evil.clean", "tracked.txt filter=evil\n",
                           {QStringLiteral("status"), QStringLiteral("--porcelain")}},
        RepositoryCodeCase{"processFilter", "filter.evil.process", "tracked.txt filter=evil\n",
                           {QStringLiteral("status"), QStringLiteral("--porcelain")}},
        RepositoryCodeCase{"externalDiff", "diff.external", "",
                           {QStringLiteral("diff"), QStringLiteral("HEAD")}},
        RepositoryCodeCase{"textconv", "diff.conv.textconv", "tracked.txt diff=conv\n",
                           {QStringLiteral("diff"), QStringLiteral("HEAD")}}),
    [](const ::testing::TestParamInfo<RepositoryCodeCase>& info) { return std::string(info.param.name); });

TEST_F(GitStatusServiceTest, FileActionsTakePathsAndMessagesLiterally)
{
    initWithCommit();
    // Split at its space, this name would become an option and a glob that also takes other.txt.
    // The staged list below must hold this one name and nothing else.
    const QString odd = write(QStringLiteral("-n *.txt"), "odd name\n");
    write(QStringLiteral("other.txt"), "must stay unstaged\n");
    EXPECT_TRUE(m_service.stage(odd));
    EXPECT_EQ(QString::fromUtf8(
                  git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")})),
              QStringLiteral("-n *.txt\n"));
    // Takes the file out of the index but leaves it on disk, since it is staged again further
    // down.
    EXPECT_TRUE(m_service.unstage(odd));
    EXPECT_TRUE(
        git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}).isEmpty());

    const QString tracked = path(QStringLiteral("tracked.txt"));
    write(QStringLiteral("tracked.txt"), "two\n");
    EXPECT_TRUE(m_service.diff(tracked)->contains(QStringLiteral("\n+two\n")));
    EXPECT_EQ(m_service.showHead(tracked), QStringLiteral("one\n"));
    EXPECT_EQ(m_service.showHead(path(QStringLiteral("sub/inner.txt"))), QStringLiteral("inner\n"));
    EXPECT_TRUE(m_service.revert(tracked));
    // An unchanged file gives an empty text. A failed diff would give nullopt, which does not
    // compare equal to it.
    EXPECT_EQ(m_service.diff(tracked), QString());

    // A shell would expand or split the quotes, the semicolon, $HOME and the backticks. The log
    // must return the message character for character.
    const QString message = QStringLiteral("it's \"done\"; rm -rf $HOME `id`");
    EXPECT_TRUE(m_service.stage(odd));
    // The path only has to lie in the repository: the staged file is in the root, yet a commit
    // started from sub includes it.
    EXPECT_TRUE(m_service.commit(message, path(QStringLiteral("sub"))));
    EXPECT_EQ(
        QString::fromUtf8(
            git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).trimmed()),
        message);
    // The index matches HEAD again after the commit above, and other.txt was never staged, so git
    // refuses to make an empty commit.
    EXPECT_FALSE(m_service.commit(QStringLiteral("nothing staged"), m_root));

    // The top folder's own lookup runs in its parent, outside the repository.
    EXPECT_FALSE(m_service.stage(m_root));
    EXPECT_EQ(m_service.showHead(path(QStringLiteral("never-committed.txt"))), std::nullopt);
}

// The committed text "one\n" is 4 bytes long. A cap of 4 returns it whole, while a cap of 2
// returns the 3 bytes "one". A caller detects cut content by a result longer than maxBytes, so a
// result of exactly maxBytes is complete.
struct HeadCapCase
{
    const char* name;
    qint64 maxBytes;
    QByteArray expected;
};

class GitHeadContentTest : public GitStatusServiceTest, public ::testing::WithParamInterface<HeadCapCase>
{
};

// Past the cap, git is stopped one byte beyond it: the caller sees "longer".
TEST_P(GitHeadContentTest, ReadsTheCommittedContentUpToOneBytePastTheCap)
{
    initWithCommit();
    // Makes the working copy differ from HEAD, so reading the file on disk would fail the test.
    write(QStringLiteral("tracked.txt"), "changed since\n");
    EXPECT_EQ(m_service.headContent(path(QStringLiteral("tracked.txt")), GetParam().maxBytes),
              GetParam().expected);
    EXPECT_EQ(m_service.headContent(path(QStringLiteral("never-committed.txt")), GetParam().maxBytes),
              std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Caps, GitHeadContentTest,
                         ::testing::Values(HeadCapCase{"underTheCap", 64, "one\n"},
                                           HeadCapCase{"atTheCap", 4, "one\n"},
                                           HeadCapCase{"pastTheCap", 2, "one"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GitStatusServiceTest, NamesThatAreNotUtf8ReachGitAndComeBackExactly)
{
    // The repository's own folder and its files have names that are not
    // UTF-8, next to a decoy that shows alike: git must run in the exact
    // folder and get the exact name, and its answers must name the paths
    // the pane lists.
    const QByteArray root = PathCodec::encode(m_root) + "/repo-\xe9";
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    const auto file = [&](const QByteArray& name) { return PathCodec::decode(root + '/' + name); };
    // O_TRUNC lets a second call replace a file's content. ASSERT_GE returns from the lambda
    // alone, so after a failed open the test itself goes on.
    const auto put = [&](const QByteArray& name, const QByteArray& content) {
        const int fd
            = ::open((root + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    };
    const QString rootText = PathCodec::decode(root);
    git({QStringLiteral("init"), QStringLiteral("-q")}, rootText);
    put("tracked-\xff\xfe", "one\n");
    // The bytes ef bf bd encode U+FFFD, the character a lossy decoder puts in place of an invalid
    // byte. If "x\xfe" were decoded that way anywhere, it would turn into this name, and the
    // service would act on the decoy.
    put("x\xef\xbf\xbd", "decoy\n");
    git({QStringLiteral("add"), QStringLiteral(".")}, rootText);
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")},
        rootText);
    put("tracked-\xff\xfe", "two\n");
    put("x\xfe", "new\n");

    const std::optional<GitStatusSnapshot> snapshot = m_service.snapshot(rootText);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(PathCodec::encode(snapshot->repoRoot), root);
    EXPECT_EQ(snapshot->statusByPath,
              (GitStatusMap{{file("tracked-\xff\xfe"), GitStatus::modified},
                            {file("x\xfe"), GitStatus::untracked}}));

    EXPECT_TRUE(m_service.stage(file("x\xfe")));
    // With -z git prints names as raw bytes, each ended by a NUL, instead of quoting unusual ones.
    // The expected 3 bytes are x, \xfe and the literal's own terminator, which stands for that
    // NUL.
    EXPECT_EQ(git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"),
                   QStringLiteral("-z")},
                  rootText),
              QByteArray("x\xfe", 3));
    EXPECT_EQ(m_service.showHead(file("tracked-\xff\xfe")), QStringLiteral("one\n"));
    EXPECT_EQ(m_service.showHead(file("x\xef\xbf\xbd")), QStringLiteral("decoy\n"));
}

// Asked from sub, the list still covers the whole repository, unlike a snapshot of sub. The files
// are written in a different order than expected, so the order must come from sorting by path.
TEST_F(GitStatusServiceTest, AllChangedFilesCoverTheRepositorySortedByPath)
{
    initWithCommit();
    write(QStringLiteral("sub/inner.txt"), "changed\n");
    write(QStringLiteral("a-new.txt"), "x\n");
    write(QStringLiteral("tracked.txt"), "changed\n");
    const auto files = m_service.allChangedFiles(path(QStringLiteral("sub")));
    ASSERT_TRUE(files);
    const QList<GitFileStatus> expected{{path(QStringLiteral("a-new.txt")), GitStatus::untracked},
                                        {path(QStringLiteral("sub/inner.txt")), GitStatus::modified},
                                        {path(QStringLiteral("tracked.txt")), GitStatus::modified}};
    EXPECT_EQ(*files, expected);
    EXPECT_EQ(m_service.allChangedFiles(m_dir.mkdir(QStringLiteral("plain"))), std::nullopt);
}

TEST_F(GitStatusServiceTest, RemoteOperationsFollowTheUpstream)
{
    const QString plain = m_dir.mkdir(QStringLiteral("plain"));
    EXPECT_EQ(m_service.push(plain), (GitRemoteOutcome{false, QStringLiteral("Not a git repository")}));
    EXPECT_EQ(m_service.pull(plain), (GitRemoteOutcome{false, QStringLiteral("Not a git repository")}));

    initWithCommit();
    EXPECT_EQ(m_service.getUpstreamBranch(m_root), std::nullopt);
    EXPECT_EQ(m_service.getAheadBehind(m_root), std::nullopt);
    EXPECT_EQ(m_service.push(m_root).message,
              QStringLiteral(
                  "No upstream branch configured. Use 'git push -u origin <branch>' in Terminal first."));
    EXPECT_EQ(
        m_service.pull(m_root).message,
        QStringLiteral("No upstream branch configured. Use 'git branch --set-upstream-to=origin/<branch>' in "
                       "Terminal first."));

    // A bare repository in a local folder serves as the remote, so pushing and pulling need no
    // network.
    const QString remote = m_dir.mkdir(QStringLiteral("remote.git"));
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare")}, remote);
    git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote});
    // The -u option records origin/main as the upstream, which the calls above found missing.
    git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
         QStringLiteral("main")});
    EXPECT_EQ(m_service.getUpstreamBranch(m_root), QStringLiteral("origin/main"));
    EXPECT_EQ(m_service.getAheadBehind(m_root), (GitAheadBehind{0, 0}));

    write(QStringLiteral("tracked.txt"), "pushed\n");
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("second")});
    // The first field counts commits the upstream lacks: one local commit gives {1, 0}, and the
    // push brings it back to {0, 0}.
    EXPECT_EQ(m_service.getAheadBehind(m_root), (GitAheadBehind{1, 0}));
    const GitRemoteOutcome pushed = m_service.push(m_root);
    EXPECT_TRUE(pushed.success);
    // Git push writes its "main -> main" line to standard error, while "Already up to date." from
    // the pull below goes to standard output. The outcome's message has to draw on both.
    EXPECT_TRUE(pushed.message.contains(QStringLiteral("main -> main"))) << pushed.message.toStdString();
    EXPECT_EQ(m_service.getAheadBehind(m_root), (GitAheadBehind{0, 0}));

    const GitRemoteOutcome pulled = m_service.pull(m_root);
    EXPECT_EQ(pulled, (GitRemoteOutcome{true, QStringLiteral("Already up to date.")}));
}

TEST_F(GitStatusServiceTest, AGitThatHangsIsStoppedAndGivesNothing)
{
    // Closes its output at once, as git might before hanging.
    const QString fake
        = m_dir.file(QStringLiteral("fake-git"), "#!/bin/sh\nexec >&- 2>&-\nexec sleep 1000\n");
    ::chmod(PathCodec::encode(fake).constData(), 0755);
    GitStatusService service(fake, 100ms);
    EXPECT_EQ(service.snapshot(m_root), std::nullopt);
    EXPECT_EQ(service.getUpstreamBranch(m_root), std::nullopt);
}

TEST_F(GitStatusServiceTest, SnapshotLaterResumesWithTheSnapshot)
{
    initWithCommit();
    write(QStringLiteral("loose.txt"), "x\n");
    // waitFor runs an event loop until the coroutine has finished, so the test can stay an
    // ordinary function.
    const auto snapshot = QCoro::waitFor(m_service.snapshotLater(m_root));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->statusByPath.value(path(QStringLiteral("loose.txt"))), GitStatus::untracked);
}
