/*
 * Checks which paths the ignore rules leave out of a search. Each test writes ignore files into a
 * temporary tree, then builds the rules for a search root and asks about single paths, saying for
 * each whether it is a folder. The files come first because the rules are built from what is on
 * disk. Outside a repository the .qmignore of the search root counts; inside one, the .gitignore
 * files from the repository root down and the exclude file do.
 */
#include "Quillmast/model/search/IgnoreRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IgnoreRulesTest : public ::testing::Test
{
protected:
    // Joins without cleaning up, so that a test can hand over paths with "./" or double slashes as
    // they are.
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // Creates the parent folders first, since opening a file for writing does not. A failed
    // assertion leaves only this helper; the test itself goes on.
    void write(const QString& relative, const QByteArray& contents) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    void makeFolder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    QTemporaryDir m_dir;
};

TEST_F(IgnoreRulesTest, QmignoreInTheSearchRootAppliesAtEveryDepth)
{
    // The file keep.log matches the first two rules and the later one wins. The slash at the end
    // limits "build" to folders.
    write(QStringLiteral("root/.qmignore"), "*.log\n!keep.log\nbuild/\n");
    write(QStringLiteral("root/sub/.qmignore"), "*.txt\n");
    IgnoreRules rules(path(QStringLiteral("root")));

    // The search for a repository goes upwards, so this also relies on there being no .git in the
    // folders above the temporary one.
    EXPECT_FALSE(rules.repoRoot());
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("root/c.log")), false));
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("root/a/b/c.log")), false));
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("root/keep.log")), false));
    // The same path is asked about twice, and only the folder flag makes the difference.
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("root/x/build")), true));
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("root/x/build")), false));
    // A .qmignore below the search root is not read.
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("root/sub/a.txt")), false));
    // The search root itself is judged by no rule of its own folder.
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("root")), true));
}

TEST_F(IgnoreRulesTest, TheLastMatchingRuleDecides)
{
    // The same two rules as in the test above but in reverse order, so keep.log is now ignored.
    write(QStringLiteral("root/.qmignore"), "!keep.log\n*.log\n");
    IgnoreRules rules(path(QStringLiteral("root")));
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("root/keep.log")), false));
}

TEST_F(IgnoreRulesTest, GitignoresFromTheRepositoryRootDownApplyToTheirOwnFolders)
{
    makeFolder(QStringLiteral("repo/.git/info"));
    write(QStringLiteral("repo/.git/info/exclude"), "*.tmp\n");
    write(QStringLiteral("repo/.gitignore"), "/top.txt\nsecret/\n");
    write(QStringLiteral("repo/src/.gitignore"), "gen/*.c\n!keep.tmp\n");
    write(QStringLiteral("repo/src/app/.gitignore"), "*.o\n");
    // The search starts two folders below the repository root, so rules from three .gitignore
    // files and the exclude file come together.
    IgnoreRules rules(path(QStringLiteral("repo/src/app")));

    EXPECT_EQ(rules.repoRoot(), path(QStringLiteral("repo")));
    // The .gitignore of folders above the search root count.
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("repo/src/app/secret")), true));
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("repo/src/app/x.o")), false));
    // Comes from the exclude file, which ranks below the .gitignore files.
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("repo/src/app/a.tmp")), false));
    // A later folder's negation re-includes what the exclude file left out.
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("repo/src/app/keep.tmp")), false));
    // Anchored to the folder holding the .gitignore.
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("repo/src/app/gen/a.c")), false));
    // The leading slash ties this rule to the repository root, so a file of that name further down
    // is kept.
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("repo/src/app/top.txt")), false));
}

TEST_F(IgnoreRulesTest, TheGitFolderIsIgnoredExactlyInsideARepository)
{
    write(QStringLiteral("plain/.qmignore"), "!.git\n");
    makeFolder(QStringLiteral("plain/.git"));
    IgnoreRules outside(path(QStringLiteral("plain/sub")));
    // "plain" holds a .git folder, so it is a repository for a search below it.
    EXPECT_TRUE(outside.isIgnored(path(QStringLiteral("plain/sub/.git")), true));

    // The rule names .git outright, yet outside a repository the folder must stay visible.
    write(QStringLiteral("alone/.qmignore"), ".git\n");
    IgnoreRules alone(path(QStringLiteral("alone")));
    // The next two answers hold only outside a repository, so the test stops here if one is found.
    ASSERT_FALSE(alone.repoRoot());
    EXPECT_FALSE(alone.isIgnored(path(QStringLiteral("alone/x/.git")), true));
    // A file of that name is an ordinary file.
    EXPECT_TRUE(alone.isIgnored(path(QStringLiteral("alone/x/.git")), false));
}

// Each answer is about the given path alone and not about the folders above it. Whoever walks the
// tree has to stop at an excluded folder, or the files in it will appear.
TEST_F(IgnoreRulesTest, AFileUnderAnExcludedFolderIsNotItselfExcluded)
{
    write(QStringLiteral("root/.qmignore"), "x/\n");
    IgnoreRules rules(path(QStringLiteral("root")));
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("root/x")), true));
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("root/x/y.txt")), false));
}

// A carriage return left in the line would become part of the pattern, and "/build/" would no
// longer end in the slash that limits it to folders.
TEST_F(IgnoreRulesTest, CrLfLinesGiveTheSameRulesAsLineFeeds)
{
    const std::vector<IgnoreRules::Rule> lf = IgnoreRules::parse("*.log\n!keep.log\n/build/\n");
    const std::vector<IgnoreRules::Rule> crlf = IgnoreRules::parse("*.log\r\n!keep.log\r\n/build/\r\n");
    // The loop uses one index for both lists, so their sizes must agree first.
    ASSERT_EQ(lf.size(), crlf.size());
    for (std::size_t i = 0; i < lf.size(); ++i) {
        EXPECT_EQ(lf[i].negated, crlf[i].negated);
        EXPECT_EQ(lf[i].directoryOnly, crlf[i].directoryOnly);
        EXPECT_EQ(lf[i].glob.anchored(), crlf[i].glob.anchored());
        EXPECT_EQ(lf[i].glob.tokens().size(), crlf[i].glob.tokens().size());
    }
}

TEST_F(IgnoreRulesTest, AFileThatIsNotUtf8GivesNoRules)
{
    // One bad byte discards the whole file, including the valid "*.log" before it. In the next
    // line the file ends in the middle of a character.
    EXPECT_TRUE(IgnoreRules::parse("*.log\n\xff\xfe\n").empty());
    EXPECT_TRUE(IgnoreRules::parse("*.log\nend\xc3").empty());
    // C3 announces a second byte that 28, an opening parenthesis, cannot be.
    write(QStringLiteral("root/.qmignore"), "*.log\n\xc3\x28\n");
    IgnoreRules rules(path(QStringLiteral("root")));
    EXPECT_FALSE(rules.isIgnored(path(QStringLiteral("root/c.log")), false));
}

TEST_F(IgnoreRulesTest, TestedPathsAreStandardizedLikeTheRoot)
{
    write(QStringLiteral("root/.qmignore"), "/a/b.txt\n");
    IgnoreRules rules(path(QStringLiteral("root/./")));
    // Cleaned up, this is root/a/b.txt, which the anchored rule matches. Compared as text, neither
    // the root nor the path would fit.
    EXPECT_TRUE(rules.isIgnored(path(QStringLiteral("root//a/./c/../b.txt")), false));
    // A leading "~" stands for the home folder, and the slash at the end is dropped.
    EXPECT_EQ(IgnoreRules::standardized(QStringLiteral("~/x/")), QDir::homePath() + QStringLiteral("/x"));
}

}  // namespace
