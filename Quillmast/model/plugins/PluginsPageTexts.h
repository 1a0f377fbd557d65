#pragma once

#include "Quillmast/model/plugins/LoadedPlugin.h"
#include "Quillmast/model/plugins/ScriptLimits.h"

#include <QList>
#include <QString>

struct Alert;

// What the Plugins page of the Settings window shows of the manager's
// plug-ins, kept apart from its widgets so tests read it as data.
namespace PluginsPageTexts {

// The shell bridge reads it at every call; only the page writes it. Absent reads false.
inline const QString noSelection = QStringLiteral("Select a plugin to view details");

// Sorted by manifest name in plain code-point order (upper case first), stable.
QList<LoadedPlugin> sorted(QList<LoadedPlugin> plugins);
QString stateText(PluginState state);
// The first three short labels, then "..." when there are more.
QString permissionsColumn(const PluginManifest& manifest);
QString details(const LoadedPlugin& plugin);
// Whether the install confirmation marks it (not the approval's high risk).
bool isDangerousToInstall(Permission permission);
// Asks to install, "Install" first; the warning lines follow what it asks for.
Alert installConfirmation(const PluginManifest& manifest);
Alert removeConfirmation(const PluginManifest& manifest);
Alert shellConfirmation();
// The notice shown when a guard stopped the plug-in named name.
QString stoppedNotice(const QString& name, ScriptStop why);

}  // namespace PluginsPageTexts
