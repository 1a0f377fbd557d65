/*
 * Judges one path at a time against a search and turns a match into a scored result. The
 * constructor prepares the query in several forms once, so that each test only has to prepare the
 * name or text it compares. Both hit() overloads check size and date from a status first, while
 * hitListed() goes straight to hitByNameOrText(), where the type, the name and, last of all, the
 * file's text are tested. After construction the members are only read.
 */
#include "Quillmast/model/search/SpotlightPredicate.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchLog.h"
#include "Quillmast/model/search/SearchableText.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// Given when the whole name equals the query apart from case; a name that merely contains it, or a
// match in the text, gets the lower score.
constexpr double kNamedLikeQuery = 2.0;
constexpr double kOtherHit = 1.0;

}  // namespace

// The name test folds unless the search is case-sensitive and not a regular expression. The NFC
// form serves the exact comparison, the lower-case form the score.
SpotlightPredicate::SpotlightPredicate(const QString& query, const ExtendedSearchOptions& options)
    : m_query(query.normalized(QString::NormalizationForm_C))
    , m_foldedQuery(folded(query))
    , m_lowerQuery(query.toLower())
    , m_prefilter(query, false, false)
    , m_foldName(!options.caseSensitive || options.useRegex)
    , m_contentSearch(options.contentSearch)
    , m_minFileSize(options.minFileSize)
    , m_maxFileSize(options.maxFileSize)
    , m_modifiedAfter(options.modifiedAfter)
    , m_modifiedBefore(options.modifiedBefore)
{
    // A type "TXT" is kept as ".txt"; the dot stops a file named "mytxt" from passing.
    if (options.fileTypes) {
        for (const QString& type : *options.fileTypes)
            m_foldedTypeEndings.append(folded(QLatin1Char('.') + type));
    }
}

QString SpotlightPredicate::folded(const QString& text)
{
    // ASCII has no accents and folds to lower case: most names, met for every entry.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    // Decomposing splits "É" into "E" and a combining accent; dropping the accent and folding case
    // leaves "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            kept.append(c);
    }
    return kept.toCaseFolded();
}

bool SpotlightPredicate::nameMatches(const QString& name) const
{
    if (m_foldName)
        return folded(name).contains(m_foldedQuery);
    // Both sides are in NFC, so an accent stored as a separate mark still equals the composed
    // letter, while case and accents count.
    return name.normalized(QString::NormalizationForm_C).contains(m_query);
}

bool SpotlightPredicate::typeMatches(const QString& name) const
{
    if (m_foldedTypeEndings.isEmpty())
        return true;
    const QString foldedName = folded(name);
    for (const QString& ending : m_foldedTypeEndings) {
        if (foldedName.endsWith(ending))
            return true;
    }
    return false;
}

bool SpotlightPredicate::needsStatus() const
{
    // Must name every bound hit() takes from the status: the walk calls hitListed() when this is
    // false, and a bound left out here would go unchecked.
    return m_minFileSize || m_maxFileSize || m_modifiedAfter || m_modifiedBefore;
}

bool SpotlightPredicate::textMatches(const QString& path, std::optional<qint64> ownSize) const
{
    const std::optional<QString> text = ownSize ? SearchableText::read(path, *ownSize, &m_prefilter)
                                                : SearchableText::readListedFile(path, &m_prefilter);
    // Text is folded even when the name is compared exactly.
    return text && folded(*text).contains(m_foldedQuery);
}

// A date is made only when a bound asks for one: the walk meets every file.
bool SpotlightPredicate::isModifiedWithin(const struct stat& status) const
{
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000
                                                              + status.st_mtim.tv_nsec / 1000000);
    // Both bounds are inclusive, at millisecond precision.
    return !(m_modifiedAfter && modified < *m_modifiedAfter)
        && !(m_modifiedBefore && modified > *m_modifiedBefore);
}

std::optional<SearchResult> SpotlightPredicate::hit(const QString& path) const
{
    struct stat status
    {
    };
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return hit(path, status);
}

std::optional<SearchResult> SpotlightPredicate::hit(const QString& path, const struct stat& status) const
{
    const bool isDirectory = S_ISDIR(status.st_mode);
    const qint64 size = status.st_size;
    // A folder fails as soon as either size bound is set; a file of exactly the minimum or maximum
    // passes.
    if ((m_minFileSize && (isDirectory || size < *m_minFileSize))
        || (m_maxFileSize && (isDirectory || size > *m_maxFileSize)))
        return std::nullopt;
    if ((m_modifiedAfter || m_modifiedBefore) && !isModifiedWithin(status))
        return std::nullopt;
    return hitByNameOrText(path, isDirectory, size);
}

std::optional<SearchResult> SpotlightPredicate::hitListed(const QString& path, bool isDirectory) const
{
    return hitByNameOrText(path, isDirectory, std::nullopt);
}

std::optional<SearchResult> SpotlightPredicate::hitByNameOrText(const QString& path, bool isDirectory,
                                                                std::optional<qint64> ownSize) const
{
    const QString name = LocalPath::lastComponent(path);
    if (!typeMatches(name))
        return std::nullopt;
    // The name goes first because it is cheap: the file is read only if its name failed, and a
    // folder never is.
    if (!nameMatches(name) && !(m_contentSearch && !isDirectory && textMatches(path, ownSize)))
        return std::nullopt;
    try {
        // Accents are not folded here: for the query "resume", "RESUME" scores 2.0 but "Résumé"
        // 1.0.
        const double score = name.toLower() == m_lowerQuery ? kNamedLikeQuery : kOtherHit;
        return SearchResult(FileItem::from(path), score, std::nullopt, std::nullopt, std::nullopt,
                            SearchResult::SearchSource::spotlight);
    } catch (...) {
        qCDebug(lcSearch) << "passed over:" << path << UserFacingError::ofCurrent().description;
        // An item gone since it was found is passed over.
        return std::nullopt;
    }
}
