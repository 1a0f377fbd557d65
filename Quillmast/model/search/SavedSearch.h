#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A named Full Search query with its options, run again from the sidebar.
struct SavedSearch
{
    QUuid id;
    QString name;
    QString query;
    // The raw value of a SearchMode.
    QString mode;
    bool caseSensitive = false;
    bool useRegex = false;
    bool contentSearch = false;
    // Extensions without dots; empty keeps every type.
    QStringList fileTypes;

    QJsonObject toJson() const;
    // None unless all eight keys are there with their types and the id is a UUID.
    static std::optional<SavedSearch> fromJson(const QJsonObject& object);
};
