/*
 * Converts the list of tabs to and from a compact JSON array. Decoding is all or nothing, and
 * encoding writes the form that decoding accepts.
 */
#include "Quillmast/model/pane/SavedTab.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kPathKey = QStringLiteral("path");
const QString kConnectionKey = QStringLiteral("connection");

std::optional<SavedTab> decodeTab(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(kPathKey);
    if (!path.isString())
        return std::nullopt;
    SavedTab tab{path.toString(), std::nullopt};
    const QJsonValue connection = object.value(kConnectionKey);
    // A missing and a null connection both leave the tab without a record; any other value that is
    // not an object, such as a number, rejects the tab.
    if (connection.isObject())
        tab.connection = connection.toObject();
    else if (!connection.isUndefined() && !connection.isNull())
        return std::nullopt;
    return tab;
}

}  // namespace

std::optional<QList<SavedTab>> SavedTab::decodeList(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<SavedTab> tabs;
    for (const QJsonValue& value : document.array()) {
        std::optional<SavedTab> tab = decodeTab(value);
        // One bad entry discards the whole list, so the caller gets nothing rather than a list
        // with tabs missing. An empty array is valid and gives an empty list.
        if (!tab)
            return std::nullopt;
        tabs.append(std::move(*tab));
    }
    return tabs;
}

QByteArray SavedTab::encodeList(const QList<SavedTab>& tabs)
{
    QJsonArray array;
    for (const SavedTab& tab : tabs) {
        QJsonObject object{{kPathKey, tab.path}};
        if (tab.connection)
            object.insert(kConnectionKey, *tab.connection);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
