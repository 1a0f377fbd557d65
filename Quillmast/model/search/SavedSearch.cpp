/*
 * Turns a saved search into a JSON object and back. Both directions spell the same eight keys, so
 * a key renamed in one must be renamed in the other, and lists stored under the old key then no
 * longer read. Reading is all or nothing: no default stands in for a missing field.
 */
#include "Quillmast/model/search/SavedSearch.h"

#include "Quillmast/model/search/StoredSearchJson.h"

#include <QJsonArray>

QJsonObject SavedSearch::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), StoredSearchJson::uuidText(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("query"), query);
    object.insert(QStringLiteral("mode"), mode);
    object.insert(QStringLiteral("caseSensitive"), caseSensitive);
    object.insert(QStringLiteral("useRegex"), useRegex);
    object.insert(QStringLiteral("contentSearch"), contentSearch);
    object.insert(QStringLiteral("fileTypes"), QJsonArray::fromStringList(fileTypes));
    return object;
}

std::optional<SavedSearch> SavedSearch::fromJson(const QJsonObject& object)
{
    using namespace StoredSearchJson;
    const auto id = readUuid(object, "id");
    const auto name = readString(object, "name");
    const auto query = readString(object, "query");
    const auto mode = readString(object, "mode");
    const auto caseSensitive = readBool(object, "caseSensitive");
    const auto useRegex = readBool(object, "useRegex");
    const auto contentSearch = readBool(object, "contentSearch");
    const auto fileTypes = readStrings(object, "fileTypes");
    if (!id || !name || !query || !mode || !caseSensitive || !useRegex || !contentSearch || !fileTypes)
        return std::nullopt;
    // The values are matched to the fields by position and must follow the order of declaration.
    // Swapping two of the same type, such as caseSensitive and useRegex, would still compile.
    return SavedSearch{*id, *name, *query, *mode, *caseSensitive, *useRegex, *contentSearch, *fileTypes};
}
