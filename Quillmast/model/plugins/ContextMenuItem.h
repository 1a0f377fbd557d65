#pragma once

#include <QString>

#include <optional>

// One plug-in item a pane's context menu offers.
struct ContextMenuItem
{
    QString id;
    QString title;
    QString pluginId;
    std::optional<QString> group;
    std::optional<QString> icon;

    bool operator==(const ContextMenuItem&) const = default;
};
