#pragma once

#include "Quillmast/model/plugins/ActivationEvent.h"
#include "Quillmast/model/plugins/Permission.h"
#include "Quillmast/model/plugins/PluginContributions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A plug-in folder's "manifest.json": who the plug-in is, its main script,
// the permissions it asks for and what it contributes.
struct PluginManifest
{
    QString name;
    // The manifest's "id".
    QString bundleIdentifier;
    QString version;
    QString apiVersion = QStringLiteral("1");
    QString main;
    std::optional<QString> description;
    std::optional<QString> author;
    std::optional<QString> homepage;
    std::optional<QString> license;
    std::optional<QString> icon;
    // In file order, duplicates kept; texts that name no permission dropped.
    QList<Permission> permissions;
    QList<ActivationEvent> activationEvents{ActivationEvent{}};
    std::optional<PluginContributions> contributes;

    // The folder's manifest, decoded, validated and with its main script
    // present inside the folder. Throws PluginManifestError.
    static PluginManifest load(const QString& folder);
    // The manifest's JSON; throws PluginManifestError for malformed JSON, a
    // missing key or a value of the wrong type.
    static PluginManifest decode(const QByteArray& json);
    // Throws PluginManifestError with the message of the first rule broken.
    void validate() const;
    QJsonObject encode() const;

    PermissionSet permissionSet() const { return PermissionSet(permissions.cbegin(), permissions.cend()); }
};
