#pragma once

#include "Quillmast/model/plugins/PluginManifest.h"

#include <QString>

#include <optional>

enum class PluginState { discovered, loading, active, inactive, error };

namespace PluginStates {
QString rawValue(PluginState state);
}

// The manager's record of one plug-in: its manifest, folder and where it is in its life.
struct LoadedPlugin
{
    // Always the manifest's bundleIdentifier.
    QString id;
    PluginManifest manifest;
    QString directory;
    PluginState state = PluginState::discovered;
    std::optional<QString> error;

    LoadedPlugin() = default;
    LoadedPlugin(PluginManifest loaded, QString folder)
        : id(loaded.bundleIdentifier)
        , manifest(std::move(loaded))
        , directory(std::move(folder))
    {
    }
};
