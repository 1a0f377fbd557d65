/*
 * Holds the saved searches in memory and writes them through to the user defaults. The constructor
 * loads them, and add() and remove() change the list and then call persist(), which stores it and
 * emits the signal. Replacing and sorting ignore letter case while find() does not, so adding
 * "Logs" replaces "logs", but asking for "logs" afterwards finds nothing.
 */
#include "Quillmast/model/search/SavedSearchManager.h"

#include "Quillmast/model/search/StoredSearchJson.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QCollator>

#include <algorithm>

namespace {

const QString kStorageKey = QStringLiteral("savedSearches");
const QString kUnreadableKey = QStringLiteral("savedSearches.unreadable");

// Ignores letter case only: names that differ in accents stay apart.
QCollator nameCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

SavedSearchManager::SavedSearchManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    load();
}

SavedSearchManager& SavedSearchManager::shared()
{
    // Never deleted, so the manager is still there for code that runs during static destruction.
    static SavedSearchManager* manager = new SavedSearchManager(UserDefaults::standard());
    return *manager;
}

void SavedSearchManager::add(const SavedSearch& search)
{
    const QCollator collator = nameCollator();
    // The old entry goes with its id; the new one keeps the id it came with.
    std::erase_if(m_searches,
                  [&](const SavedSearch& kept) { return collator.compare(kept.name, search.name) == 0; });
    m_searches.push_back(search);
    std::stable_sort(m_searches.begin(), m_searches.end(), [&](const SavedSearch& a, const SavedSearch& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    persist();
}

void SavedSearchManager::remove(const QUuid& id)
{
    // An unknown id changes nothing, yet the list is still written and the signal still emitted.
    std::erase_if(m_searches, [&](const SavedSearch& kept) { return kept.id == id; });
    persist();
}

std::optional<SavedSearch> SavedSearchManager::find(const QString& name) const
{
    // An accented letter may be one code point or a letter plus a combining mark; composing both
    // sides makes the two spellings equal.
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    const auto found = std::find_if(m_searches.begin(), m_searches.end(), [&](const SavedSearch& search) {
        return search.name.normalized(QString::NormalizationForm_C) == wanted;
    });
    if (found == m_searches.end())
        return std::nullopt;
    return *found;
}

void SavedSearchManager::load()
{
    // A missing key is simply an empty list, and must not be remembered as a value that failed to
    // decode.
    if (!m_defaults.contains(kStorageKey))
        return;
    const std::optional<QByteArray> stored = m_defaults.data(kStorageKey);
    auto decoded = stored ? StoredSearchJson::decodeArray<SavedSearch>(*stored, &SavedSearch::fromJson)
                          : std::nullopt;
    if (decoded)
        m_searches = std::move(*decoded);
    else
        m_unreadable.remember(m_defaults, kStorageKey);
}

void SavedSearchManager::persist()
{
    m_unreadable.keepAside(m_defaults, kUnreadableKey);
    m_defaults.set(kStorageKey, StoredSearchJson::encodeArray(m_searches));
    Q_EMIT savedSearchesDidChange();
}
