/*
 * Answers the registry's questions through GIO, always for the one type inode/directory.
 * Applications are looked up afresh on each call and the object keeps no state of its own. What
 * GIO returns is copied into Qt strings before its objects are released, and a failed setDefault()
 * becomes a FolderHandlerError.
 */
#include "Quillmast/model/settings/GioFolderHandlerRegistry.h"

#include "Quillmast/model/platform/GObjectRef.h"
#include "Quillmast/model/settings/FolderHandlerError.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace {

constexpr const char* folderType = "inode/directory";

}  // namespace

GioFolderHandlerRegistry& GioFolderHandlerRegistry::shared()
{
    static GioFolderHandlerRegistry registry;
    return registry;
}

std::optional<QString> GioFolderHandlerRegistry::defaultHandler() const
{
    GRef<GAppInfo> app(g_app_info_get_default_for_type(folderType, FALSE));
    // GIO may know an application without a desktop id; it counts as none, since callers can only
    // name a handler by id.
    if (!app || !g_app_info_get_id(app.get()))
        return std::nullopt;
    return QString::fromUtf8(g_app_info_get_id(app.get()));
}

QStringList GioFolderHandlerRegistry::handlers() const
{
    QStringList ids;
    GList* apps = g_app_info_get_all_for_type(folderType);
    for (GList* node = apps; node; node = node->next) {
        auto* app = static_cast<GAppInfo*>(node->data);
        if (const char* id = g_app_info_get_id(app))
            ids.append(QString::fromUtf8(id));
        // The caller owns both the list and a reference to each element: g_list_free releases just
        // the nodes, so each application is released here, after its id is copied.
        g_object_unref(app);
    }
    g_list_free(apps);
    return ids;
}

QString GioFolderHandlerRegistry::displayName(const QString& desktopId) const
{
    GRef<GDesktopAppInfo> app(g_desktop_app_info_new(desktopId.toUtf8().constData()));
    if (!app)
        return desktopId;
    return QString::fromUtf8(g_app_info_get_display_name(G_APP_INFO(app.get())));
}

void GioFolderHandlerRegistry::setDefault(const QString& desktopId)
{
    // Gives null when no usable desktop entry has this id.
    GRef<GDesktopAppInfo> app(g_desktop_app_info_new(desktopId.toUtf8().constData()));
    if (!app)
        throw FolderHandlerError(desktopId,
                                 QStringLiteral("the desktop has no application “%1”").arg(desktopId));
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(app.get()), folderType, &error)) {
        // The message belongs to the error, so it is copied before the error is freed.
        const QString reason = QString::fromUtf8(error->message);
        g_error_free(error);
        throw FolderHandlerError(desktopId, reason);
    }
}

void GioFolderHandlerRegistry::resetDefault()
{
    g_app_info_reset_type_associations(folderType);
}
