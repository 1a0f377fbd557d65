/*
 * Checks which names LocalSearch reports for a query and a set of options. One table of cases runs
 * against the same small tree, rebuilt for each case, and compares the found paths as a set
 * relative to the searched folder. The separate tests cover what the table cannot express: the
 * result limit, a folder that cannot be searched at all, and a subfolder that cannot be read. A
 * search is started and then drained, and it is during these two steps that an error reaches the
 * caller.
 */
#include "TessalCore/local/LocalSearch.h"

#include "TessalCore/core/TessalError.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

namespace {

// The tree every case searches.
void makeTree(test::TempDir& dir)
{
    // Several cases depend on exact spellings here: README against readme.txt for case, b.TXT for
    // extensions, and the unclosed parenthesis in notes(draft.md for an invalid pattern. Adding a
    // name that contains one of the queries changes the expected sets below.
    dir.file(QStringLiteral("readme.txt"));
    dir.file(QStringLiteral("README"));
    dir.file(QStringLiteral("a.txt"));
    dir.file(QStringLiteral("b.TXT"));
    dir.file(QStringLiteral("notes(draft.md"));
    dir.file(QStringLiteral(".profile"));
    dir.file(QStringLiteral("Docs/readme-docs.txt"));
    dir.file(QStringLiteral("Docs/Deep/readme-deep.txt"));
    dir.file(QStringLiteral(".secret/readme-secret.txt"));
    dir.file(QStringLiteral("Tool.app/Contents/readme-package.txt"));
    // A link back to the root: followed, it would loop.
    dir.symlink(dir.path(), QStringLiteral("loop-readme"));
}

// One row of the table. The name becomes the suffix of the test's name, so it must be unique and
// hold only characters that are valid in an identifier.
struct SearchCase
{
    const char* name;
    QString query;
    SearchOptions options;
    QSet<QString> expected;
};

// The limit of 1000 is far above the size of the tree, so it cannot cut a result short and hide a
// missing match.
SearchOptions options(bool recursive, bool caseSensitive = false, bool includeHidden = false)
{
    SearchOptions options;
    options.recursive = recursive;
    options.caseSensitive = caseSensitive;
    options.includeHidden = includeHidden;
    options.maxResults = 1000;
    return options;
}

SearchOptions regex(bool caseSensitive)
{
    SearchOptions result = options(false, caseSensitive);
    result.regex = true;
    return result;
}

// The set is passed on unchanged, upper case included, because one case depends on the filter not
// being normalised.
SearchOptions types(QSet<QString> fileTypes)
{
    SearchOptions result = options(false);
    result.fileTypes = std::move(fileTypes);
    return result;
}

SearchOptions withContent()
{
    SearchOptions result = options(true);
    result.contentSearch = true;
    return result;
}

// The found items as paths relative to the searched folder.
QSet<QString> search(const test::TempDir& dir, const QString& query, const SearchOptions& options)
{
    // A set ignores the order in which the walk finds items, but it also merges duplicates, so an
    // item reported twice would go unnoticed here.
    QSet<QString> found;
    for (const FileItem& item : LocalSearch::start(query, dir.path(), options).drain())
        found.insert(QDir(dir.path()).relativeFilePath(item.path()));
    return found;
}

class LocalSearchCases : public testing::TestWithParam<SearchCase>
{
};

}  // namespace

TEST_P(LocalSearchCases, FindsExactlyTheMatchingNames)
{
    test::TempDir dir;
    makeTree(dir);
    const SearchCase& c = GetParam();
    EXPECT_EQ(search(dir, c.query, c.options), c.expected);
}

// Two rows show how the type filter compares. The query "." matches names with a dot, and the type
// "txt" then keeps readme.txt, a.txt and b.TXT, because the item's extension is lower-cased first.
// The type "TXT" is not lower-cased, so it equals no extension and finds nothing. The link
// loop-readme is itself a match, but no path below it may appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalSearchCases,
    testing::Values(
        SearchCase{"IgnoresCaseByDefault",
                   QStringLiteral("Read"),
                   options(false),
                   {QStringLiteral("readme.txt"), QStringLiteral("README"), QStringLiteral("loop-readme")}},
        SearchCase{"CaseSensitive", QStringLiteral("Read"), options(true, true), {}},
        SearchCase{"RecursiveSkipsHiddenFoldersAndNeverFollowsLinks",
                   QStringLiteral("readme"),
                   options(true),
                   {QStringLiteral("readme.txt"), QStringLiteral("README"),
                    QStringLiteral("Docs/readme-docs.txt"), QStringLiteral("Docs/Deep/readme-deep.txt"),
                    QStringLiteral("Tool.app/Contents/readme-package.txt"), QStringLiteral("loop-readme")}},
        SearchCase{"IncludeHiddenEntersHiddenFolders",
                   QStringLiteral("secret"),
                   options(true, false, true),
                   {QStringLiteral(".secret"), QStringLiteral(".secret/readme-secret.txt")}},
        SearchCase{"HiddenNamesSkipped", QStringLiteral("profile"), options(true), {}},
        SearchCase{"NonRecursiveFindsAFolderButNothingInIt",
                   QStringLiteral("Doc"),
                   options(false),
                   {QStringLiteral("Docs")}},
        SearchCase{"RegexAnchoredIgnoringCase",
                   QStringLiteral("^READ"),
                   regex(false),
                   {QStringLiteral("readme.txt"), QStringLiteral("README")}},
        SearchCase{
            "RegexAnchoredCaseSensitive", QStringLiteral("^READ"), regex(true), {QStringLiteral("README")}},
        SearchCase{"RegexNotAnchoredMatchesAnywhere",
                   QStringLiteral("e\\.t"),
                   regex(false),
                   {QStringLiteral("readme.txt")}},
        SearchCase{"InvalidRegexSearchesItsText",
                   QStringLiteral("(draft"),
                   regex(false),
                   {QStringLiteral("notes(draft.md")}},
        SearchCase{"TypesMatchLowerCasedExtensions",
                   QStringLiteral("."),
                   types({QStringLiteral("txt")}),
                   {QStringLiteral("readme.txt"), QStringLiteral("a.txt"), QStringLiteral("b.TXT")}},
        SearchCase{"TypesAreComparedAsGiven", QStringLiteral("."), types({QStringLiteral("TXT")}), {}},
        SearchCase{"EmptyTypesDoNotFilter", QStringLiteral("b."), types({}), {QStringLiteral("b.TXT")}},
        SearchCase{"ContentSearchChangesNothing",
                   QStringLiteral("deep"),
                   withContent(),
                   {QStringLiteral("Docs/Deep"), QStringLiteral("Docs/Deep/readme-deep.txt")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalSearch, StopsAtMaxResults)
{
    test::TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.file(QStringLiteral("match-%1").arg(i));
    // Five names match. A limit of 2 gives two of them, while 0 and -1 both give none: a negative
    // limit does not mean unlimited.
    for (const int limit : {-1, 0, 2}) {
        SearchOptions limited = options(true);
        limited.maxResults = limit;
        const auto found = search(dir, QStringLiteral("match"), limited);
        EXPECT_EQ(found.size(), std::max(limit, 0)) << "limit " << limit;
    }
}

TEST(LocalSearch, FolderThatCannotBeWalkedFailsWithNotFound)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("plain"));
    // A path that does not exist and a path that is a plain file must fail with the same error,
    // naming the folder as it was passed in.
    for (const QString& folder : {dir(QStringLiteral("missing")), file}) {
        try {
            LocalSearch::start(QStringLiteral("x"), folder, options(true)).drain();
            // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on to the next folder.
            ADD_FAILURE() << "no error for " << folder.toStdString();
        } catch (const TessalError& error) {
            EXPECT_EQ(error, TessalError::notFound(folder));
        }
    }
}

TEST(LocalSearch, UnreadableSubfolderIsPassedOver)
{
    // Root can read a folder whatever its mode, so the test means something only without those
    // rights.
    if (!test::continueUnprivileged())
        return;
    test::TempDir dir;
    dir.file(QStringLiteral("locked/readme-locked"));
    dir.file(QStringLiteral("open/readme-open"));
    // An empty permission set removes all access, so the walk cannot list the folder. Its content
    // is created before this, while that is still possible.
    QFile::setPermissions(dir(QStringLiteral("locked")), QFileDevice::Permissions());
    EXPECT_EQ(search(dir, QStringLiteral("readme"), options(true)),
              QSet<QString>{QStringLiteral("open/readme-open")});
    // The owner's access comes back so that the folder can be emptied when the temporary tree is
    // removed.
    QFile::setPermissions(dir(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
