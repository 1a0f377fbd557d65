/*
 * Runs ArchiveSearchProvider over archives written to a temporary folder and checks which archives
 * it finds, which entries match by name or by text, and how a pass ends when an archive cannot be
 * read. The fixture writes an archive, starts a search and drains its stream into a Found, which
 * keeps hits and error apart so that a test can check both. Most tests then compare the hits as
 * sorted lines of text. A table at the end checks the excerpt ArchiveTextMatch::context cuts
 * around a match.
 */
#include "Quillmast/model/search/ArchiveSearchProvider.h"
#include "Quillmast/model/search/ArchiveTextMatch.h"

#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using test::ArchiveMember;

// Directory mode in octal, given with empty content to members that stand for folders.
constexpr int kFolder = 040755;

struct Found
{
    std::vector<ArchiveSearchHit> hits;
    std::exception_ptr error;
};

// Turns an exception from the stream into a value, so a test can expect a failure and go on. If
// drain throws, the assignment does not happen and hits stays empty, even if some hits came before
// the failure.
Found drained(AsyncStream<ArchiveSearchHit> stream)
{
    Found found;
    try {
        found.hits = stream.drain();
    } catch (...) {
        found.error = std::current_exception();
    }
    return found;
}

// Hits as "path score line", sorted.
QStringList described(const Found& found)
{
    QStringList lines;
    for (const ArchiveSearchHit& hit : found.hits) {
        // A hit without a line, as a name search gives, ends in "-". QString::number keeps six
        // significant digits by default, so a score of 0.8 prints as 0.8 without rounding noise.
        lines.append(
            hit.result.item().path() + QLatin1Char(' ') + QString::number(hit.result.relevanceScore())
            + QLatin1Char(' ')
            + (hit.result.matchLine() ? QString::number(*hit.result.matchLine()) : QStringLiteral("-")));
    }
    // Sorting frees the expected lists from the order of the hits. It compares by character code,
    // which puts notes.TXT before notes.txt.
    lines.sort();
    return lines;
}

class ArchiveSearchProviderTest : public ::testing::Test
{
protected:
    QString archive(const QString& name, const QList<ArchiveMember>& members,
                    const QString& kind = QStringLiteral("zip"))
    {
        const QString path = m_dir(name);
        // Names may contain folders, as in "one/a.zip", and these must exist before the archive is
        // written.
        QDir().mkpath(QFileInfo(path).path());
        test::writeArchive(path, kind, members);
        return path;
    }

    Found names(const QString& query, const QString& path, const ExtendedSearchOptions& options = {})
    {
        return drained(m_search.searchFileNames(query, path, options));
    }
    Found contents(const QString& query, const QString& path, const ExtendedSearchOptions& options = {})
    {
        return drained(m_search.searchContents(query, path, options));
    }

    test::TempDir m_dir;
    ArchiveSearchProvider m_search;
};

TEST_F(ArchiveSearchProviderTest, FindsZipFamilyAndRarArchivesByNameAlone)
{
    // The files hold just "x", so nothing but the name can make one an archive. Backup.ZIP shows
    // that case does not matter, and .hidden/inner.zip that hidden folders are entered.
    for (const char* name : {"Backup.ZIP", "lib.jar", "site.war", "app.ear", "app.ipa", "app.apk", "old.rar",
                             "a.tar.gz", "b.tgz", "c.7z", "notes.txt", ".hidden/inner.zip", "deep/er/x.zip"})
        m_dir.file(QString::fromLatin1(name), "x");
    // A folder is listed as well when its name ends like an archive's.
    m_dir.mkdir(QStringLiteral("folder.zip"));
    m_dir.mkdir(QStringLiteral("elsewhere"));
    m_dir.file(QStringLiteral("elsewhere/y.zip"), "x");
    // The link leads to the folder of y.zip. The expected list has that file once, under
    // elsewhere/, so the walk must not follow links to folders.
    m_dir.symlink(m_dir(QStringLiteral("elsewhere")), QStringLiteral("deep/link"));
    QStringList found = ArchiveSearchProvider::findArchives(m_dir.path(), true);
    for (QString& path : found)
        path = path.mid(m_dir.path().size() + 1);
    found.sort();
    EXPECT_EQ(found,
              (QStringList{QStringLiteral(".hidden/inner.zip"), QStringLiteral("Backup.ZIP"),
                           QStringLiteral("app.apk"), QStringLiteral("app.ear"), QStringLiteral("app.ipa"),
                           QStringLiteral("deep/er/x.zip"), QStringLiteral("elsewhere/y.zip"),
                           QStringLiteral("folder.zip"), QStringLiteral("lib.jar"), QStringLiteral("old.rar"),
                           QStringLiteral("site.war")}));
    // Without recursion nothing is found, since the only archive below "deep" lies one folder
    // further down. A missing folder also gives an empty list and no failure.
    EXPECT_EQ(ArchiveSearchProvider::findArchives(m_dir(QStringLiteral("deep")), false), QStringList{});
    EXPECT_EQ(ArchiveSearchProvider::findArchives(m_dir(QStringLiteral("missing")), true), QStringList{});
}

TEST_F(ArchiveSearchProviderTest, NameHitsCarryTheArchiveAndTheEntryApart)
{
    const QString first
        = archive(QStringLiteral("one/a.zip"),
                  {{"README.md", "read me"}, {"docs/", "", kFolder}, {"docs/readme.txt", "x"}});
    // Same file name and same entry as the first archive, in another folder. The item paths of the
    // two are equal, "a.zip:/README.md", so archivePath is what tells such hits apart.
    const QString second = archive(QStringLiteral("two/a.zip"), {{"README.md", "other"}});
    ExtendedSearchOptions options;
    // The provider's own search ignores case and every option.
    options.caseSensitive = true;
    options.useRegex = true;
    // If the options counted, this type would drop both expected files, and caseSensitive would
    // drop README.md.
    options.fileTypes = QSet<QString>{QStringLiteral("pdf")};
    const Found found = names(QStringLiteral("readme"), first, options);
    EXPECT_FALSE(found.error);
    EXPECT_EQ(described(found),
              (QStringList{QStringLiteral("a.zip:/README.md 0.8 -"),
                           QStringLiteral("a.zip:/docs/readme.txt 0.8 -")}));
    for (const ArchiveSearchHit& hit : found.hits) {
        EXPECT_EQ(hit.archivePath, first);
        EXPECT_EQ(hit.result.item().path(), QStringLiteral("a.zip:") + hit.entryPath);
        EXPECT_EQ(hit.result.matchContext(), QStringLiteral("In archive: a.zip"));
        EXPECT_EQ(hit.result.source(), SearchResult::SearchSource::provider);
        EXPECT_FALSE(hit.result.matchColumn());
        EXPECT_FALSE(hit.result.item().relativePath());
    }
    const Found other = names(QStringLiteral("readme"), second);
    ASSERT_EQ(other.hits.size(), 1u);
    EXPECT_EQ(other.hits[0].archivePath, second);
    EXPECT_EQ(other.hits[0].result.item().path(), QStringLiteral("a.zip:/README.md"));
    // "doc" matches the folder docs/ but not docs/readme.txt: the name of the entry itself is
    // compared, not the path leading to it.
    const Found folder = names(QStringLiteral("doc"), first);
    ASSERT_EQ(folder.hits.size(), 1u);
    EXPECT_TRUE(folder.hits[0].result.item().isDirectory());
    // Ids belong to one search: the same entry found by a second search has a different id.
    EXPECT_NE(folder.hits[0].result.id(), names(QStringLiteral("doc"), first).hits[0].result.id());
}

TEST_F(ArchiveSearchProviderTest, ContentHitsGiveTheFirstMatchingLineOfTextEntries)
{
    const QString path = archive(QStringLiteral("a.jar"),
                                 {{"notes.txt", "one\ntwo\nthe needle\nfour\nfive\nsix\nneedle again\n"},
                                  {"crlf.md", "one\r\ntwo\r\nthe needle\r\n"},
                                  {"notes.TXT", "NEEDLE upper\n"},
                                  {"Makefile", "needle\n"},
                                  {"image.png", "needle\n"},
                                  {"latin.txt", "caf\xe9 needle\n"}});
    const Found found = contents(QStringLiteral("needle"), path);
    EXPECT_FALSE(found.error);
    EXPECT_EQ(
        described(found),
        (QStringList{QStringLiteral("a.jar:/crlf.md 0.9 5"), QStringLiteral("a.jar:/latin.txt 0.9 1"),
                     QStringLiteral("a.jar:/notes.TXT 0.9 1"), QStringLiteral("a.jar:/notes.txt 0.9 3")}));
    for (const ArchiveSearchHit& hit : found.hits) {
        if (hit.entryPath == QLatin1String("/latin.txt"))
            EXPECT_EQ(hit.result.matchContext(), QStringLiteral("café needle"));
    }
    ExtendedSearchOptions caseSensitive;
    caseSensitive.caseSensitive = true;
    // With case respected, the two lower-case lines of notes.txt no longer match and just the
    // upper-case entry is left.
    EXPECT_EQ(described(contents(QStringLiteral("NEEDLE"), path, caseSensitive)),
              QStringList{QStringLiteral("a.jar:/notes.TXT 0.9 1")});
}

TEST_F(ArchiveSearchProviderTest, TheContentPassHonoursDepthHiddenEntriesAndFileTypes)
{
    const QString path = archive(QStringLiteral("a.zip"),
                                 {{"top.md", "needle"},
                                  {"top.txt", "needle"},
                                  {".hidden.txt", "needle"},
                                  {"sub/", "", kFolder},
                                  {"sub/inner.txt", "needle"}});
    // With default options subfolders are searched and hidden entries are left out.
    EXPECT_EQ(described(contents(QStringLiteral("needle"), path)),
              (QStringList{QStringLiteral("a.zip:/sub/inner.txt 0.9 1"),
                           QStringLiteral("a.zip:/top.md 0.9 1"), QStringLiteral("a.zip:/top.txt 0.9 1")}));
    ExtendedSearchOptions options;
    // Both defaults are turned round at once: sub/inner.txt drops out and .hidden.txt comes in.
    options.recursive = false;
    options.includeHidden = true;
    EXPECT_EQ(described(contents(QStringLiteral("needle"), path, options)),
              (QStringList{QStringLiteral("a.zip:/.hidden.txt 0.9 1"), QStringLiteral("a.zip:/top.md 0.9 1"),
                           QStringLiteral("a.zip:/top.txt 0.9 1")}));
    // Names are not narrowed by the options.
    EXPECT_EQ(names(QStringLiteral("hidden"), path, options).hits.size(), 1u);
    ExtendedSearchOptions markdown;
    markdown.fileTypes = QSet<QString>{QStringLiteral("md")};
    EXPECT_EQ(described(contents(QStringLiteral("needle"), path, markdown)),
              QStringList{QStringLiteral("a.zip:/top.md 0.9 1")});
    // File types have to be given in lower case: "MD" does not find top.md.
    markdown.fileTypes = QSet<QString>{QStringLiteral("MD")};
    EXPECT_TRUE(contents(QStringLiteral("needle"), path, markdown).hits.empty());
}

TEST_F(ArchiveSearchProviderTest, OnlyEntriesListedWithinTheLimitAreRead)
{
    // Builds a text of exactly the limit. The seven bytes replaced are as many as "needle\n" has,
    // so the size does not change.
    QByteArray exact(qsizetype(ArchiveSearchProvider::kContentLimit), 'x');
    exact.replace(0, 7, "needle\n");
    m_dir.file(QStringLiteral("parts/exact.txt"), exact);
    // One byte above the limit, with the same needle at its start. Only the size can keep it out,
    // which shows that the limit itself is still allowed.
    m_dir.file(QStringLiteral("parts/over.txt"), exact + 'x');
    // Runs in the parts folder so that the entries get bare names. The assertion stops the test
    // here if the tool fails, before a search of an archive that was not made.
    ASSERT_EQ(test::runTool(QStringLiteral("/usr/bin/zip"),
                            {QStringLiteral("-q"), m_dir(QStringLiteral("big.zip")),
                             QStringLiteral("exact.txt"), QStringLiteral("over.txt")},
                            m_dir(QStringLiteral("parts"))),
              0);
    EXPECT_EQ(described(contents(QStringLiteral("needle"), m_dir(QStringLiteral("big.zip")))),
              QStringList{QStringLiteral("big.zip:/exact.txt 0.9 1")});
}

TEST_F(ArchiveSearchProviderTest, AnEncryptedZipGivesNoHits)
{
    // The name itself contains the query, so an empty result of the name search cannot come from a
    // name that does not match.
    m_dir.file(QStringLiteral("parts/secret-needle.txt"), "needle\n");
    ASSERT_EQ(test::runTool(QStringLiteral("/usr/bin/zip"),
                            {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pw"),
                             m_dir(QStringLiteral("locked.zip")), QStringLiteral("secret-needle.txt")},
                            m_dir(QStringLiteral("parts"))),
              0);
    // Both passes have to report the failure; an empty list alone would look like a search without
    // matches.
    for (const Found& found : {names(QStringLiteral("needle"), m_dir(QStringLiteral("locked.zip"))),
                               contents(QStringLiteral("needle"), m_dir(QStringLiteral("locked.zip")))}) {
        EXPECT_TRUE(found.hits.empty());
        EXPECT_TRUE(found.error);
    }
}

TEST_F(ArchiveSearchProviderTest, ADamagedOrMissingArchiveEndsThePassWithAnError)
{
    // The suffix makes it an archive by name, but the content is plain text. The name pass over it
    // and the content pass over a file that does not exist must both end in an error.
    m_dir.file(QStringLiteral("broken.zip"), "not an archive");
    EXPECT_TRUE(names(QStringLiteral("x"), m_dir(QStringLiteral("broken.zip"))).error);
    EXPECT_TRUE(contents(QStringLiteral("x"), m_dir(QStringLiteral("missing.zip"))).error);
}

TEST_F(ArchiveSearchProviderTest, RarArchivesAreSearchedWhereUnarIsInstalled)
{
    // The word is in the entry's name and on its second line, so one archive serves both passes.
    const QString path = archive(QStringLiteral("old.rar"), {{"docs/needle.txt", "one\nthe needle\n"}},
                                 QStringLiteral("rar4"));
    EXPECT_EQ(described(names(QStringLiteral("needle"), path)),
              QStringList{QStringLiteral("old.rar:/docs/needle.txt 0.8 -")});
    EXPECT_EQ(described(contents(QStringLiteral("needle"), path)),
              QStringList{QStringLiteral("old.rar:/docs/needle.txt 0.9 2")});
    // An empty folder as the only place to look for tools stands for a machine without unar.
    // Unlike a damaged archive, a missing tool gives no hits and no error.
    test::TempDir empty;
    ArchiveTools without;
    without.searchFolders = {empty.path()};
    const ArchiveSearchProvider noUnar(without);
    for (const Found& found : {drained(noUnar.searchFileNames(QStringLiteral("needle"), path, {})),
                               drained(noUnar.searchContents(QStringLiteral("needle"), path, {}))}) {
        EXPECT_TRUE(found.hits.empty());
        EXPECT_FALSE(found.error);
    }
}

TEST_F(ArchiveSearchProviderTest, ATarArchiveIsNoArchiveOfTheSearch)
{
    // These paths are not created in the test; the answer comes from the name alone, and the case
    // of the suffix does not matter.
    EXPECT_FALSE(ArchiveSearchProvider::isArchive(QStringLiteral("/x/a.tar.gz")));
    EXPECT_FALSE(ArchiveSearchProvider::isArchive(QStringLiteral("/x/a.7z")));
    EXPECT_TRUE(ArchiveSearchProvider::isArchive(QStringLiteral("/x/a.APK")));
    // The archive holds the word both as name and as text, yet the finder must not list it.
    archive(QStringLiteral("a.tar.gz"), {{"needle.txt", "needle"}}, QStringLiteral("w:gz"));
    EXPECT_TRUE(ArchiveSearchProvider::findArchives(m_dir.path(), true).isEmpty());
}

struct ContextCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* name;
    QString line;
    QString query;
    bool caseSensitive;
    QString context;
};

class ArchiveContextTest : public ::testing::TestWithParam<ContextCase>
{
};

TEST_P(ArchiveContextTest, KeepsTwentyCharactersEachSide)
{
    EXPECT_EQ(ArchiveTextMatch::context(GetParam().line, GetParam().query, GetParam().caseSensitive),
              GetParam().context);
}

// "middle" keeps 20 characters on each side and marks both cuts with dots. "nearStart" has fewer
// than 20 on either side and loses only the outer spaces. Without a match, the first 60 characters
// are given. In "characters" each letter is two code units, a base and an accent, so the 20
// characters kept before the needle are 40 units; counting units would keep only ten.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveContextTest,
    ::testing::Values(
        ContextCase{
            "middle",
            QStringLiteral("The build step copies every generated header into the include folder first"),
            QStringLiteral("header"), false,
            QStringLiteral("...ies every generated header into the include fo...")},
        ContextCase{"nearStart", QStringLiteral("  header and the rest"), QStringLiteral("HEADER"), false,
                    QStringLiteral("header and the rest")},
        ContextCase{"caseMatters", QStringLiteral("Header"), QStringLiteral("header"), true,
                    QStringLiteral("Header")},
        ContextCase{"absentGivesTheLineStart", QString(70, QLatin1Char('x')) + QLatin1Char(' '),
                    QStringLiteral("y"), false, QString(60, QLatin1Char('x'))},
        ContextCase{
            "characters",
            QString(25, QChar(0x00e9)).normalized(QString::NormalizationForm_D) + QStringLiteral("needle"),
            QStringLiteral("needle"), false,
            QStringLiteral("...") + QString(20, QChar(0x00e9)).normalized(QString::NormalizationForm_D)
                + QStringLiteral("needle")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
