#pragma once

#include <QHash>
#include <QString>

#include <iosfwd>
#include <optional>

class QJsonObject;
class QJsonValue;
class UserDefaults;

// The view settings remembered per folder while "rememberPerFolderSort" is
// on, kept under "quillmastPerFolderSettings" as one JSON object from folder
// path to entry. Every change is written through at once. At most
// maxEntries folders are kept: beyond that the folder used least recently
// goes, never the one being written. A lookup or an update counts as a use;
// the stored object lists its folders from the least to the most recently
// used, so the order survives a restart. GUI thread only.
class PerFolderSettingsStore
{
public:
    // What one folder remembers; an absent field is not remembered.
    struct Entry
    {
        std::optional<QString> sortKey;
        std::optional<QString> sortOrder;
        std::optional<qint64> viewMode;
        std::optional<bool> showHiddenFiles;

        bool operator==(const Entry&) const = default;

        // Only the fields that are set.
        QJsonObject toJson() const;
        // Nothing when the value is not an object or a member has the wrong
        // JSON type; missing or null members are absent, unknown ones ignored.
        static std::optional<Entry> fromJson(const QJsonValue& value);
    };

    static inline const QString storageKey = QStringLiteral("quillmastPerFolderSettings");
    static inline const QString enabledKey = QStringLiteral("rememberPerFolderSort");
    static constexpr qsizetype maxEntries = 2000;

    // Loads the stored map now. Stored data that does not decode reads as
    // an empty map and stays untouched until the first change.
    explicit PerFolderSettingsStore(UserDefaults& defaults);
    static PerFolderSettingsStore& shared();

    // The flag "rememberPerFolderSort"; off when absent.
    bool isEnabled() const;
    // The entry of exactly this path; a use of the folder.
    std::optional<Entry> entry(const QString& path);
    // The setters keep the entry's other fields; an empty path is never stored.
    void setSort(const QString& sortKey, const QString& sortOrder, const QString& path);
    void setViewMode(qint64 raw, const QString& path);
    void setHidden(bool show, const QString& path);
    // Writes only when the folder had an entry.
    void removeEntry(const QString& path);
    // Stores an empty map.
    void clear();

private:
    struct Remembered
    {
        Entry entry;
        quint64 lastUse = 0;
    };

    // The entry to change, made when missing; null for an empty path.
    Entry* entryToUpdate(const QString& path);
    void load();
    // Drops the least recently used folders beyond the limit, except keep,
    // and writes the map oldest first.
    void persist(const QString& keep = {});

    UserDefaults& m_defaults;
    QHash<QString, Remembered> m_map;
    // Counts uses; a larger stamp is a more recent use.
    quint64 m_useClock = 0;
};

void PrintTo(const PerFolderSettingsStore::Entry& entry, std::ostream* os);
