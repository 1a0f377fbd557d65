#pragma once

#include <QString>

// One plug-in command Quick Open offers.
struct PluginCommandItem
{
    QString id;
    QString title;
    // The contribution's category, else the plug-in's name.
    QString category;
    QString pluginId;

    bool operator==(const PluginCommandItem&) const = default;
};
