/*
 * Converts the default view settings to and from one compact JSON record and keeps that record in
 * the user defaults. Reading is all or nothing: a record with a missing or mistyped member counts
 * as no record, and effective then builds a full set of fallback values instead of mixing the two.
 */
#include "Quillmast/model/pane/ViewDefaults.h"

#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "Quillmast/model/pane/ViewSettingsJson.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

QByteArray ViewDefaults::toJson() const
{
    const QJsonObject object{
        {ViewSettingsJson::sortKey, sortKey},
        {ViewSettingsJson::sortOrder, sortOrder},
        {ViewSettingsJson::viewMode, viewMode},
        {ViewSettingsJson::showHiddenFiles, showHiddenFiles},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ViewDefaults> ViewDefaults::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Shared by the four reads below, so one mistyped member is enough to refuse the record.
    bool mistyped = false;
    const auto key = ViewSettingsJson::text(object, ViewSettingsJson::sortKey, mistyped);
    const auto order = ViewSettingsJson::text(object, ViewSettingsJson::sortOrder, mistyped);
    const auto mode = ViewSettingsJson::integer(object, ViewSettingsJson::viewMode, mistyped);
    const auto hidden = ViewSettingsJson::flag(object, ViewSettingsJson::showHiddenFiles, mistyped);
    // A missing or null member leaves mistyped false, so each optional is checked as well:
    // {"sortKey":"name"} is refused for its three absent members.
    if (mistyped || !key || !order || !mode || !hidden)
        return std::nullopt;
    // Positional, so it must follow the field order; swapping the two texts would still compile.
    return ViewDefaults{*key, *order, *mode, *hidden};
}

std::optional<ViewDefaults> ViewDefaults::saved(const UserDefaults& defaults)
{
    const std::optional<QByteArray> json = defaults.data(defaultsKey);
    return json ? fromJson(*json) : std::nullopt;
}

ViewDefaults ViewDefaults::effective(const UserDefaults& defaults)
{
    if (std::optional<ViewDefaults> stored = saved(defaults))
        return *stored;
    // The fallback is not written back, so the separate hidden-files flag keeps deciding until a
    // record is saved.
    return ViewDefaults{toRaw(SortKey::name), toRaw(SortOrder::ascending), toRaw(ViewMode::list),
                        defaults.boolForKey(PaneDefaults::showHiddenFilesKey)};
}

void ViewDefaults::save(UserDefaults& defaults) const
{
    defaults.set(defaultsKey, toJson());
}

void PrintTo(const ViewDefaults& defaults, std::ostream* os)
{
    *os << "{sortKey: " << defaults.sortKey.toStdString()
        << ", sortOrder: " << defaults.sortOrder.toStdString() << ", viewMode: " << defaults.viewMode
        << ", showHiddenFiles: " << defaults.showHiddenFiles << "}";
}
