#pragma once

class CommandRegistry;
class ToolEntryPoints;

// A part of a main window's view that brings commands of its own or tool
// windows the entry table opens. The window's assembly joins each part: its
// commands go into the window's registry, its openers into the window's
// tool entry points. A part overrides what it brings.
class WindowPart
{
public:
    virtual ~WindowPart() = default;

    virtual void registerOn(CommandRegistry& registry);
    virtual void addOpenersTo(ToolEntryPoints& entries);
};
