/*
 * Checks the plain records of a search: when two hits count as equal, which texts stand for modes
 * and sources, and how ExtendedSearchOptions becomes the SearchOptions of a provider search. Each
 * test builds its own values and compares them directly, with no state shared between tests.
 */
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchMode.h"
#include "Quillmast/model/search/SearchResult.h"

#include <QSet>

#include <gtest/gtest.h>

namespace searchRecordsTest {

namespace {

using Source = SearchResult::SearchSource;

SearchResult hit(const QString& path, double score, Source source, std::optional<QString> context = {})
{
    FileItem item;
    item.setPath(path);
    return SearchResult(item, score, std::move(context), std::nullopt, std::nullopt, source);
}

// Equality and hash use the path and ignore score, source and context, so a set of these three
// hits has two members. The id still differs, which keeps two hits of one file apart.
TEST(SearchRecordsTest, HitsAreOnePerPath)
{
    const SearchResult byName = hit(QStringLiteral("/a/b.txt"), 1.0, Source::deep);
    const SearchResult byContent
        = hit(QStringLiteral("/a/b.txt"), 1.5, Source::spotlight, QStringLiteral("line"));
    const SearchResult other = hit(QStringLiteral("/a/c.txt"), 1.0, Source::deep);

    EXPECT_EQ(byName, byContent);
    EXPECT_EQ(qHash(byName), qHash(byContent));
    EXPECT_NE(byName.id(), byContent.id());
    EXPECT_FALSE(byName == other);
    EXPECT_EQ((QSet<SearchResult>{byName, byContent, other}.size()), 2);
}

TEST(SearchRecordsTest, RawValuesAreExactlyTheStoredForms)
{
    // These texts are compared with their case, so "deep" and "hybrid" are no modes.
    const struct
    {
        const char* raw;
        std::optional<SearchMode> mode;
    } modes[] = {{"Spotlight", SearchMode::spotlight},
                 {"Deep Search", SearchMode::deep},
                 {"Hybrid", SearchMode::hybrid},
                 {"deep", std::nullopt},
                 {"spotlight", std::nullopt},
                 {"hybrid", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : modes)
        EXPECT_EQ(SearchModes::fromRawValue(QString::fromUtf8(c.raw)), c.mode) << c.raw;
    for (SearchMode mode : SearchModes::allCases)
        EXPECT_EQ(SearchModes::fromRawValue(SearchModes::rawValue(mode)), mode);

    EXPECT_EQ(SearchResult::sourceFromRawValue(QStringLiteral("provider")), Source::provider);
    // Sources are written in lower case and modes with capitals, so the text of a mode does not
    // pass for a source.
    EXPECT_FALSE(SearchResult::sourceFromRawValue(QStringLiteral("Spotlight")));
    EXPECT_EQ(SearchResult::rawValue(Source::deep), QStringLiteral("deep"));
}

TEST(SearchRecordsTest, TheDefaultsConvertToAProviderSearch)
{
    const SearchOptions options = ExtendedSearchOptions().toSearchOptions();
    EXPECT_TRUE(options.recursive);
    EXPECT_FALSE(options.caseSensitive);
    EXPECT_FALSE(options.includeHidden);
    EXPECT_EQ(options.maxResults, 10000);
    EXPECT_FALSE(options.contentSearch);
    EXPECT_FALSE(options.regex);
    EXPECT_FALSE(options.fileTypes);
    EXPECT_TRUE(ExtendedSearchOptions().respectIgnoreFiles);
}

TEST(SearchRecordsTest, TheConversionKeepsAnEmptyTypeSetAndDropsWholeWord)
{
    ExtendedSearchOptions extended;
    extended.useRegex = true;
    extended.wholeWord = true;
    extended.fileTypes = QSet<QString>();
    // 2^40 does not fit an int. It must be capped at the largest int, as plain truncation to 32
    // bits would leave 0.
    extended.maxResults = qint64(1) << 40;
    const SearchOptions options = extended.toSearchOptions();
    EXPECT_TRUE(options.regex);
    // A set that is present but empty must not turn into an absent one, which is what the defaults
    // give.
    ASSERT_TRUE(options.fileTypes);
    EXPECT_TRUE(options.fileTypes->isEmpty());
    EXPECT_EQ(options.maxResults, std::numeric_limits<int>::max());
}

}  // namespace

}  // namespace searchRecordsTest
