#pragma once

#include <QString>

// What activation events are matched against; never stored.
struct PluginEvent
{
    enum class Kind { fileOpen, directoryOpen, command, providerRequest, startup, contextMenu };

    Kind kind = Kind::startup;
    // The path of fileOpen and directoryOpen, the id of command, the scheme of providerRequest.
    QString value;

    static PluginEvent fileOpen(const QString& path) { return {Kind::fileOpen, path}; }
    static PluginEvent directoryOpen(const QString& path) { return {Kind::directoryOpen, path}; }
    static PluginEvent command(const QString& id) { return {Kind::command, id}; }
    static PluginEvent providerRequest(const QString& scheme) { return {Kind::providerRequest, scheme}; }
    static PluginEvent startup() { return {Kind::startup, {}}; }
    static PluginEvent contextMenu() { return {Kind::contextMenu, {}}; }
};
