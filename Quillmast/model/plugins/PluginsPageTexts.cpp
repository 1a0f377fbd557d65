/*
 * Turns plug-in records and manifests into the strings and Alert values that the user reads,
 * without showing anything or changing any plug-in. Each function works from its arguments alone
 * and shares no state with the others. Labels and descriptions of permissions come from
 * Permissions, so the list column, the details and the install question name a permission alike.
 * The confirmations only fill in an Alert; showing it and acting on the chosen button are left to
 * the caller.
 */
#include "Quillmast/model/plugins/PluginsPageTexts.h"

#include "Quillmast/model/alerts/Alert.h"

#include <algorithm>

namespace PluginsPageTexts {

QList<LoadedPlugin> sorted(QList<LoadedPlugin> plugins)
{
    // Names are composed to NFC before they are compared, so an "é" stored as one character and an
    // "é" stored as "e" plus a combining accent count as equal. Plug-ins with equal names keep the
    // order they came in.
    std::stable_sort(plugins.begin(), plugins.end(), [](const LoadedPlugin& a, const LoadedPlugin& b) {
        return a.manifest.name.normalized(QString::NormalizationForm_C)
            < b.manifest.name.normalized(QString::NormalizationForm_C);
    });
    return plugins;
}

QString stateText(PluginState state)
{
    switch (state) {
    case PluginState::discovered: return QStringLiteral("Discovered");
    case PluginState::loading: return QStringLiteral("Loading...");
    case PluginState::active: return QStringLiteral("Active");
    case PluginState::inactive: return QStringLiteral("Inactive");
    case PluginState::error: return QStringLiteral("Error");
    }
    // The switch has no default label, which lets a compiler warn when a new state has no text
    // here. A value outside the enumerators gives an empty string.
    return {};
}

QString permissionsColumn(const PluginManifest& manifest)
{
    QStringList labels;
    // The bound is the smaller of 3 and the list's size, so a short list is never read past its
    // end. Three permissions give three labels and no dots; five give the first three followed by
    // "...".
    for (qsizetype index = 0; index < std::min<qsizetype>(3, manifest.permissions.size()); ++index)
        labels.append(Permissions::displayName(manifest.permissions.at(index)));
    return labels.join(QStringLiteral(", "))
        + (manifest.permissions.size() > 3 ? QStringLiteral("...") : QString());
}

QString details(const LoadedPlugin& plugin)
{
    const PluginManifest& manifest = plugin.manifest;
    QString text;
    if (manifest.description)
        text += *manifest.description + QLatin1Char('\n');
    if (manifest.author)
        text += QStringLiteral("Author: ") + *manifest.author + QLatin1Char('\n');
    text += QStringLiteral("ID: ") + plugin.id + QLatin1Char('\n');
    if (!manifest.permissions.isEmpty()) {
        QStringList labels;
        for (Permission permission : manifest.permissions)
            labels.append(Permissions::displayName(permission));
        text += QStringLiteral("Permissions: ") + labels.join(QStringLiteral(", "));
    }
    // The permissions line above ends without a newline, so the error brings its own in front.
    if (plugin.error)
        text += QStringLiteral("\nError: ") + *plugin.error;
    // Trimming drops the newline left after the ID when neither permissions nor an error follow
    // it.
    return text.trimmed();
}

bool isDangerousToInstall(Permission permission)
{
    // Reading files is not marked on its own; installConfirmation warns about it only when network
    // access is requested as well.
    return permission == Permission::fileSystemWrite || permission == Permission::network
        || permission == Permission::shell || permission == Permission::settings;
}

Alert installConfirmation(const PluginManifest& manifest)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Install \"") + manifest.name + QStringLiteral("\"?");
    QString text = QStringLiteral("This plugin requests the following permissions:\n\n");
    for (Permission permission : manifest.permissions) {
        const bool dangerous = isDangerousToInstall(permission);
        text += dangerous ? QStringLiteral("\u26A0\uFE0F ") : QStringLiteral("\u2022 ");
        text += Permissions::displayName(permission);
        if (dangerous)
            text += QStringLiteral(" (dangerous)");
        text += QStringLiteral("\n   ") + Permissions::description(permission) + QStringLiteral("\n\n");
    }
    // The two warnings are tested separately, so a manifest asking for shell, network and file
    // reading gets both, shell first.
    if (manifest.permissions.contains(Permission::shell))
        text += QStringLiteral(
            "\u26D4\uFE0F WARNING: This plugin can execute arbitrary shell commands with your full "
            "user privileges. Only install plugins from trusted sources.\n\n");
    if (manifest.permissions.contains(Permission::network)
        && manifest.permissions.contains(Permission::fileSystemRead))
        text += QStringLiteral(
            "\u26D4\uFE0F WARNING: This plugin can read your files and send them over the network. "
            "Only install plugins from trusted sources.\n\n");
    // A missing author is spelled out as "Unknown" here, whereas details() leaves the line out.
    text += QStringLiteral("Author: ") + manifest.author.value_or(QStringLiteral("Unknown"))
        + QLatin1Char('\n');
    text += QStringLiteral("Version: ") + manifest.version;
    alert.informativeText = text;
    alert.addButton(QStringLiteral("Install"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    return alert;
}

Alert removeConfirmation(const PluginManifest& manifest)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Remove \u201C") + manifest.name + QStringLiteral("\u201D?");
    alert.informativeText
        = QStringLiteral("The plugin is turned off and its folder is moved to the Trash. Its saved data "
                         "and the permissions you granted it are removed too.");
    alert.addButton(QStringLiteral("Remove"));
    alert.addButton(QStringLiteral("Cancel"));
    // Buttons count from 0 in the order they were added, so 1 makes Cancel the default and removal
    // has to be chosen deliberately.
    alert.defaultButton = 1;
    return alert;
}

Alert shellConfirmation()
{
    Alert alert;
    alert.style = AlertStyle::critical;
    alert.title = QStringLiteral("Enable Shell Commands?");
    alert.informativeText = QStringLiteral(
        "This allows plugins to execute any shell command with your full user privileges. A malicious plugin "
        "could:\n\n"
        "\u2022 Delete or modify any of your files\n\u2022 Install malware\n\u2022 Access sensitive data\n"
        "\u2022 Control your computer\n\nOnly enable this if you trust all installed plugins.");
    alert.addButton(QStringLiteral("Enable"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 1;
    return alert;
}

QString stoppedNotice(const QString& name, ScriptStop why)
{
    // The figures are fixed text, not read from ScriptLimits: a change to its 512 MiB or 5000 ms
    // defaults must be repeated here and in ScriptGuard::stopMessage. Any reason other than memory
    // is worded as the time limit.
    const QString reason = why == ScriptStop::memory ? QStringLiteral("it used more than 512 MiB")
                                                     : QStringLiteral("it ran longer than 5 seconds");
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D was stopped: ") + reason
        + QStringLiteral(". Turn it on again in Settings > Plugins.");
}

}  // namespace PluginsPageTexts
