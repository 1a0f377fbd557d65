/*
 * Queries GIO's application database and copies the answers into plain Qt values. The three
 * per-file lookups differ in how they find a content type and then share one path that gathers the
 * candidates and the default; arrange turns that result into an ordered list without duplicates.
 * GIO objects and lists are released in here, so callers receive no references to manage.
 */
#include "Quillmast/model/platform/DesktopApplications.h"

#include "Quillmast/model/platform/GObjectRef.h"
#include "TessalCore/core/PathCodec.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace {

// Lets unique_ptr release strings that GLib allocated, which must go back through g_free.
struct GFree
{
    void operator()(gpointer memory) const { g_free(memory); }
};

std::optional<DesktopApplication> describe(GAppInfo* app)
{
    const char* id = g_app_info_get_id(app);
    // Without an id the application could not be launched or told apart later, so it is left out;
    // find handles the one case where a path can stand in.
    if (!id)
        return std::nullopt;
    DesktopApplication application;
    application.desktopId = QString::fromUtf8(id);
    application.name = QString::fromUtf8(g_app_info_get_display_name(app));
    // The icon is borrowed from app and must not be released; the string made from it is owned and
    // may be null.
    if (GIcon* icon = g_app_info_get_icon(app)) {
        std::unique_ptr<char, GFree> text(g_icon_to_string(icon));
        if (text)
            application.icon = QString::fromUtf8(text.get());
    }
    return application;
}

// Takes the list and its references.
QList<DesktopApplication> describeAll(GList* apps)
{
    QList<DesktopApplication> described;
    for (GList* node = apps; node; node = node->next) {
        auto* app = static_cast<GAppInfo*>(node->data);
        if (std::optional<DesktopApplication> application = describe(app))
            described.append(*application);
        // Drops the reference held by the list also for applications that were skipped.
        // g_list_free then frees the nodes alone, so it has to come after the loop.
        g_object_unref(app);
    }
    g_list_free(apps);
    return described;
}

DesktopApplications::ForFile forType(const std::string& type)
{
    DesktopApplications::ForFile found;
    found.applications = describeAll(g_app_info_get_all_for_type(type.c_str()));
    // FALSE also accepts applications that cannot handle URIs.
    GRef<GAppInfo> preferred(g_app_info_get_default_for_type(type.c_str(), FALSE));
    // A text type without an application of its own opens as plain text, as Open does.
    if (!preferred && g_content_type_is_a(type.c_str(), "text/plain")) {
        preferred.reset(g_app_info_get_default_for_type("text/plain", FALSE));
        // May add applications the type's own list already has; arrange removes such repeats by
        // desktop id.
        found.applications += describeAll(g_app_info_get_all_for_type("text/plain"));
    }
    if (preferred)
        found.defaultApplication = describe(preferred.get());
    return found;
}

}  // namespace

DesktopApplications::ForFile DesktopApplications::forLocalFile(const QString& path)
{
    GRef<GFile> file(g_file_new_for_path(PathCodec::encode(path).constData()));
    GRef<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                           G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    // The string belongs to info, which stays alive until forType has copied it. A file that
    // cannot be queried, for example a missing one, falls back to the generic binary type.
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    return forType(type ? type : "application/octet-stream");
}

DesktopApplications::ForFile DesktopApplications::forFileName(const QString& name)
{
    // No data is passed, so the guess rests on the name alone and the file need not exist.
    std::unique_ptr<char, GFree> type(
        g_content_type_guess(PathCodec::encode(name).constData(), nullptr, 0, nullptr));
    return forType(type ? type.get() : "application/octet-stream");
}

DesktopApplications::ForFile DesktopApplications::forContentType(const QString& type)
{
    return forType(type.toStdString());
}

QList<DesktopApplication> DesktopApplications::all()
{
    GList* apps = g_app_info_get_all();
    GList* shown = nullptr;
    for (GList* node = apps; node; node = node->next) {
        auto* app = static_cast<GAppInfo*>(node->data);
        // Entries that ask to be hidden, or are meant for another desktop, are left out.
        if (g_app_info_should_show(app))
            shown = g_list_prepend(shown, g_object_ref(app));
    }
    g_list_free_full(apps, g_object_unref);
    // Prepending built the list backwards; reversing it restores the database order, which the
    // stable sort keeps for equal names.
    QList<DesktopApplication> described = describeAll(g_list_reverse(shown));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(described.begin(), described.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return described;
}

std::optional<QString> DesktopApplications::entryPath(const QString& desktopId)
{
    GRef<GDesktopAppInfo> app(g_desktop_app_info_new(desktopId.toUtf8().constData()));
    const char* file = app ? g_desktop_app_info_get_filename(app.get()) : nullptr;
    // Covers both an unknown id and an entry that was not loaded from a file.
    if (!file)
        return std::nullopt;
    return PathCodec::decode(file);
}

std::optional<DesktopApplication> DesktopApplications::find(const QString& idOrEntryPath)
{
    // Desktop ids contain no slash at the start, so a leading one marks an absolute path.
    const bool isPath = idOrEntryPath.startsWith(QLatin1Char('/'));
    GRef<GDesktopAppInfo> app(
        isPath ? g_desktop_app_info_new_from_filename(PathCodec::encode(idOrEntryPath).constData())
               : g_desktop_app_info_new(idOrEntryPath.toUtf8().constData()));
    if (!app)
        return std::nullopt;
    auto* info = G_APP_INFO(app.get());
    std::optional<DesktopApplication> application = describe(info);
    // An entry loaded straight from a file can lack an id. Its path then becomes the id, so
    // passing that id to find again leads to the same file; the icon stays empty.
    if (!application && isPath)
        application
            = DesktopApplication{idOrEntryPath, QString::fromUtf8(g_app_info_get_display_name(info)), {}};
    return application;
}

QList<OpenWithChoice> DesktopApplications::arrange(const ForFile& found)
{
    QList<DesktopApplication> others = found.applications;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(others.begin(), others.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    QList<OpenWithChoice> choices;
    QSet<QString> seen;
    // The default goes in first and its id is noted, so the loop below skips its second appearance
    // among the candidates. With default B and candidates A, B, C the titles are "B (default)",
    // "A", "C".
    if (found.defaultApplication) {
        choices.append(
            {*found.defaultApplication, found.defaultApplication->name + QStringLiteral(" (default)")});
        seen.insert(found.defaultApplication->desktopId);
    }
    for (const DesktopApplication& application : others) {
        if (seen.contains(application.desktopId))
            continue;
        // Two entries with the same name but different ids both stay, as the id alone decides what
        // counts as a repeat.
        seen.insert(application.desktopId);
        choices.append({application, application.name});
    }
    return choices;
}

void PrintTo(const OpenWithChoice& choice, std::ostream* os)
{
    *os << choice.title.toStdString() << " (" << choice.application.desktopId.toStdString() << ")";
}
