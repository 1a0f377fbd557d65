#pragma once

#include "Quillmast/model/plugins/PluginEvent.h"

#include <QString>

// When a plug-in wants to run, as its manifest writes it ("onFileOpen:*.md", "*").
struct ActivationEvent
{
    enum class Kind { onFileOpen, onDirectoryOpen, onCommand, onProvider, always, onStartup, onContextMenu };

    Kind kind = Kind::always;
    // The pattern, command id or scheme; empty for the kinds without one.
    QString payload;

    // Never fails: a kind that names no case, an empty text or colons alone give always.
    static ActivationEvent parse(const QString& text);
    QString stringValue() const;
    bool matches(const PluginEvent& event) const;

    bool operator==(const ActivationEvent&) const = default;
};
