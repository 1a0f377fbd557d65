#pragma once

#include <QList>
#include <QString>

#include <optional>

struct ContextMenuContribution
{
    QString id;
    QString title;
    std::optional<QString> when;
    std::optional<QString> group;
    std::optional<QString> icon;
};

struct CommandContribution
{
    QString id;
    QString title;
    std::optional<QString> category;
    std::optional<QString> icon;
};

struct ProviderContribution
{
    QString id;
    QString scheme;
    QString name;
};

struct KeybindingContribution
{
    QString command;
    QString key;
    std::optional<QString> when;
};

// What a manifest's "contributes" adds to the menus and the palette; a list
// is absent when its key is.
struct PluginContributions
{
    std::optional<QList<ContextMenuContribution>> contextMenus;
    std::optional<QList<CommandContribution>> commands;
    std::optional<QList<ProviderContribution>> providers;
    std::optional<QList<KeybindingContribution>> keybindings;
};
