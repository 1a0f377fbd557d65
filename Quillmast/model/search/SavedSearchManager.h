#pragma once

#include "Quillmast/model/search/SavedSearch.h"
#include "Quillmast/model/settings/UnreadableStoredValue.h"

#include <QObject>

#include <optional>
#include <vector>

class UserDefaults;

// The saved searches, one per name (letter case ignored in the user's
// locale), sorted by name and kept as JSON bytes under "savedSearches".
// The list is read once, when the manager is made; every change writes it
// whole and emits savedSearchesDidChange before returning. A stored list
// that does not decode starts an empty list, and the first save copies it
// to "savedSearches.unreadable" before replacing it, so the user's searches
// are not lost to a damaged file. GUI thread.
class SavedSearchManager : public QObject
{
    Q_OBJECT

public:
    explicit SavedSearchManager(UserDefaults& defaults, QObject* parent = nullptr);

    // The application's manager over the standard defaults, made on first use.
    static SavedSearchManager& shared();

    const std::vector<SavedSearch>& searches() const { return m_searches; }

    // Replaces every search of the same name, then sorts by name.
    void add(const SavedSearch& search);
    void remove(const QUuid& id);
    // Exact, case-sensitive name.
    std::optional<SavedSearch> find(const QString& name) const;

Q_SIGNALS:
    void savedSearchesDidChange();

private:
    void load();
    void persist();

    UserDefaults& m_defaults;
    std::vector<SavedSearch> m_searches;
    // The stored value that did not decode, until a save keeps it aside.
    UnreadableStoredValue m_unreadable;
};
