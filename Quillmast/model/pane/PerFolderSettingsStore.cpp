/*
 * Keeps each folder's view settings in a hash and mirrors them as JSON text in the user defaults.
 * How recently a folder was used takes two forms: in memory it is a lastUse stamp from one rising
 * counter, in the stored text it is the position of the member. load() turns positions into
 * stamps, and persist() sorts by stamp to turn them back. The setters get a freshly stamped entry
 * from entryToUpdate(), change it and persist at once, while a lookup only stamps, so its effect
 * on the order is stored with the next write.
 */
#include "Quillmast/model/pane/PerFolderSettingsStore.h"

#include "Quillmast/model/pane/ViewSettingsJson.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <ostream>

namespace {

// A JSON string token as text; empty when it is no string token.
QString decodedString(const QByteArray& token)
{
    // QJsonDocument holds an array or an object at its top level, so the token is parsed as the
    // only element of an array, which also resolves its escapes.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + token + ']');
    return wrapped.array().at(0).toString();
}

// The member names of a valid JSON object text in the order they appear:
// QJsonObject keeps its members sorted by name, which would lose the order
// of use that the stored map carries.
QStringList memberNamesInOrder(const QByteArray& json)
{
    QStringList names;
    int depth = 0;
    // Tells a name from a string value at the same depth: set after the opening brace and after
    // each comma, cleared by the first string. In {"/a":{"viewMode":1},"/b":{}} the scan takes
    // "/a", passes over "viewMode" at depth 2, and takes "/b" after the comma back at depth 1.
    bool expectingName = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype start = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // token.
                if (json.at(i) == '\\')
                    ++i;
            }
            if (depth == 1 && expectingName)
                names.append(decodedString(json.mid(start, i - start + 1)));
            expectingName = false;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectingName = depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',') {
            expectingName = depth == 1;
        }
    }
    return names;
}

// The JSON text of one folder path as an object member name.
QByteArray quoted(const QString& path)
{
    // Lets Qt do the escaping: the path /a becomes ["/a"], and cutting the first and last byte
    // leaves "/a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

}  // namespace

QJsonObject PerFolderSettingsStore::Entry::toJson() const
{
    QJsonObject object;
    if (sortKey)
        object.insert(ViewSettingsJson::sortKey, *sortKey);
    if (sortOrder)
        object.insert(ViewSettingsJson::sortOrder, *sortOrder);
    if (viewMode)
        object.insert(ViewSettingsJson::viewMode, *viewMode);
    if (showHiddenFiles)
        object.insert(ViewSettingsJson::showHiddenFiles, *showHiddenFiles);
    return object;
}

std::optional<PerFolderSettingsStore::Entry> PerFolderSettingsStore::Entry::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool mistyped = false;
    Entry entry;
    entry.sortKey = ViewSettingsJson::text(object, ViewSettingsJson::sortKey, mistyped);
    entry.sortOrder = ViewSettingsJson::text(object, ViewSettingsJson::sortOrder, mistyped);
    entry.viewMode = ViewSettingsJson::integer(object, ViewSettingsJson::viewMode, mistyped);
    entry.showHiddenFiles = ViewSettingsJson::flag(object, ViewSettingsJson::showHiddenFiles, mistyped);
    if (mistyped)
        return std::nullopt;
    return entry;
}

PerFolderSettingsStore::PerFolderSettingsStore(UserDefaults& defaults)
    : m_defaults(defaults)
{
    load();
}

PerFolderSettingsStore& PerFolderSettingsStore::shared()
{
    // Built on the first call, which is also when the stored map is read.
    static PerFolderSettingsStore store(UserDefaults::standard());
    return store;
}

bool PerFolderSettingsStore::isEnabled() const
{
    return m_defaults.boolForKey(enabledKey);
}

std::optional<PerFolderSettingsStore::Entry> PerFolderSettingsStore::entry(const QString& path)
{
    const auto found = m_map.find(path);
    if (found == m_map.end())
        return std::nullopt;
    // Changes only the stamp in memory, so looking up a folder costs no write.
    found->lastUse = ++m_useClock;
    return found->entry;
}

void PerFolderSettingsStore::setSort(const QString& sortKey, const QString& sortOrder, const QString& path)
{
    if (Entry* entry = entryToUpdate(path)) {
        entry->sortKey = sortKey;
        entry->sortOrder = sortOrder;
        persist(path);
    }
}

void PerFolderSettingsStore::setViewMode(qint64 raw, const QString& path)
{
    if (Entry* entry = entryToUpdate(path)) {
        entry->viewMode = raw;
        persist(path);
    }
}

void PerFolderSettingsStore::setHidden(bool show, const QString& path)
{
    if (Entry* entry = entryToUpdate(path)) {
        entry->showHiddenFiles = show;
        persist(path);
    }
}

void PerFolderSettingsStore::removeEntry(const QString& path)
{
    if (m_map.remove(path))
        persist();
}

void PerFolderSettingsStore::clear()
{
    m_map.clear();
    persist();
}

PerFolderSettingsStore::Entry* PerFolderSettingsStore::entryToUpdate(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // Makes an empty entry when the path is new. The returned pointer leads into the hash, so it
    // must be used before the hash changes again; the setters finish with it before persist() may
    // remove other folders.
    Remembered& remembered = m_map[path];
    remembered.lastUse = ++m_useClock;
    return &remembered.entry;
}

void PerFolderSettingsStore::load()
{
    const std::optional<QByteArray> json = m_defaults.data(storageKey);
    if (!json)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(*json);
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    // Filled aside and moved into m_map only at the end, so a bad entry halfway through leaves
    // m_map as it was.
    QHash<QString, Remembered> map;
    for (const QString& path : memberNamesInOrder(*json)) {
        // A repeated name keeps its first position: object has one value per name, so reading it
        // again would only give the folder a later stamp.
        if (map.contains(path))
            continue;
        const std::optional<Entry> entry = Entry::fromJson(object.value(path));
        // One bad entry makes the whole map unreadable rather than half-read.
        if (!entry)
            return;
        // The first folder in the text gets the lowest stamp and so is the first to go when room
        // is needed.
        map.insert(path, Remembered{*entry, ++m_useClock});
    }
    m_map = std::move(map);
}

void PerFolderSettingsStore::persist(const QString& keep)
{
    QList<std::pair<quint64, QString>> byUse;
    byUse.reserve(m_map.size());
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        byUse.append({it->lastUse, it.key()});
    // Pairs compare by stamp first, giving oldest to newest. The counter rises before each stamp,
    // so no two folders share one and the path does not decide.
    std::sort(byUse.begin(), byUse.end());
    // With 2001 folders this is 1 and the oldest one goes; at 2000 or fewer it is zero or negative
    // and nothing is dropped.
    qsizetype excess = m_map.size() - maxEntries;
    QByteArray json = "{";
    for (const auto& use : std::as_const(byUse)) {
        const QString& path = use.second;
        // Removing from m_map is fine here because the loop walks byUse, which has its own copies
        // of the paths.
        if (excess > 0 && path != keep) {
            m_map.remove(path);
            --excess;
            continue;
        }
        // Anything beyond the opening brace means a member was written, so dropped folders at the
        // front leave no stray comma.
        if (json.size() > 1)
            json += ',';
        json += quoted(path) + ':'
            + QJsonDocument(m_map.value(path).entry.toJson()).toJson(QJsonDocument::Compact);
    }
    json += '}';
    m_defaults.set(storageKey, json);
}

// Prints an entry as its compact JSON, so fields that are not set do not show.
void PrintTo(const PerFolderSettingsStore::Entry& entry, std::ostream* os)
{
    *os << QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact).toStdString();
}
