/*
 * Finds an application through GIO, by content type, desktop id or desktop entry file, and hands
 * it paths as GFiles; plain programs go to DetachedLaunch instead. The four opening methods first
 * look up a GAppInfo, turn a null result into an OpeningError, and then share launch(). GErrors
 * and PlatformExceptions also become OpeningErrors with text for the user. The opener keeps no
 * state between calls.
 */
#include "Quillmast/model/platform/DesktopOpener.h"

#include "Quillmast/model/platform/GObjectRef.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/process/DetachedLaunch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// m_what is made from m_message, not from the parameter, which has been moved from by then. This
// relies on m_message being declared first. Keeping the bytes as a member lets what() return a
// pointer that lives as long as the exception.
OpeningError::OpeningError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

namespace {

// Takes over the error and frees it, so the caller must not touch it afterwards.
QString takeMessage(GError* error)
{
    if (!error)
        return QStringLiteral("Unknown error");
    QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    return text;
}

QString shownName(const QString& path)
{
    return PathCodec::displayText(PathComponents::last(path));
}

std::string contentType(const QString& path)
{
    GRef<GFile> file(g_file_new_for_path(PathCodec::encode(path).constData()));
    GError* error = nullptr;
    GRef<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                           G_FILE_QUERY_INFO_NONE, nullptr, &error));
    if (!info) {
        // The two-argument arg() fills both places in one pass, so a file name that itself
        // contains "%2" stays as it is.
        throw OpeningError(
            QStringLiteral("Couldn't read \u201C%1\u201D: %2").arg(shownName(path), takeMessage(error)));
    }
    const char* type = g_file_info_get_content_type(info.get());
    // The text belongs to info, so it is copied into the returned string before info is released.
    // A null type must not reach std::string; the generic binary type stands in for it.
    return type ? type : "application/octet-stream";
}

QString noApplication(const QString& path)
{
    return QStringLiteral("No application is set to open \u201C%1\u201D.").arg(shownName(path));
}

void launch(GAppInfo* app, const QStringList& paths)
{
    // Owns the GFile references. The GList only borrows the pointers, so this vector has to live
    // until the launch call has returned.
    std::vector<GRef<GFile>> files;
    GList* list = nullptr;
    for (const QString& path : paths) {
        files.emplace_back(g_file_new_for_path(PathCodec::encode(path).constData()));
        list = g_list_prepend(list, files.back().get());
    }
    // Prepending avoids walking the list for each path but reverses it: a, b, c is held as c, b, a
    // until this restores the caller's order.
    list = g_list_reverse(list);
    GError* error = nullptr;
    const bool launched = g_app_info_launch(app, list, nullptr, &error);
    // Frees the links alone, since files still owns the GFiles. Doing it before the check covers
    // the throwing path too.
    g_list_free(list);
    if (!launched) {
        const QString shown
            = paths.size() == 1 ? shownName(paths.first()) : QStringLiteral("%1 files").arg(paths.size());
        throw OpeningError(QStringLiteral("Couldn't open \u201C%1\u201D with %2: %3")
                               .arg(shown, QString::fromUtf8(g_app_info_get_name(app)), takeMessage(error)));
    }
}

void launch(GAppInfo* app, const QString& path)
{
    launch(app, QStringList{path});
}

OpeningError startFailure(const QString& program, int failure)
{
    return OpeningError(QStringLiteral("Couldn't start %1: %2")
                            .arg(PathCodec::displayText(program), QString::fromLocal8Bit(strerror(failure))));
}

class GioDesktopOpener final : public DesktopOpener
{
public:
    void openWithDefaultApp(const QString& path) override
    {
        const std::string type = contentType(path);
        GRef<GAppInfo> app(g_app_info_get_default_for_type(type.c_str(), FALSE));
        // A subtype such as text/x-python without an application of its own falls back to the one
        // for text/plain.
        if (!app && g_content_type_is_a(type.c_str(), "text/plain"))
            app.reset(g_app_info_get_default_for_type("text/plain", FALSE));
        if (!app)
            throw OpeningError(noApplication(path));
        launch(app.get(), path);
    }

    void openAsText(const QString& path) override
    {
        GRef<GAppInfo> app(g_app_info_get_default_for_type("text/plain", FALSE));
        if (!app)
            throw OpeningError(noApplication(path));
        launch(app.get(), path);
    }

    void openWithApp(const QString& desktopId, const QString& path) override
    {
        GRef<GDesktopAppInfo> app(g_desktop_app_info_new(desktopId.toUtf8().constData()));
        if (!app)
            throw OpeningError(
                QStringLiteral("The application \u201C%1\u201D isn\u2019t installed.").arg(desktopId));
        launch(G_APP_INFO(app.get()), path);
    }

    void openWithDesktopEntry(const QString& entryPath, const QStringList& paths) override
    {
        GRef<GDesktopAppInfo> app(
            g_desktop_app_info_new_from_filename(PathCodec::encode(entryPath).constData()));
        if (!app)
            throw OpeningError(QStringLiteral("\u201C%1\u201D is no application\u2019s desktop entry.")
                                   .arg(PathCodec::displayText(entryPath)));
        launch(G_APP_INFO(app.get()), paths);
    }

    void startDetached(const QString& program, const QStringList& arguments) override;
};

void GioDesktopOpener::startDetached(const QString& program, const QStringList& arguments)
{
    try {
        DetachedLaunch::start(program, arguments);
    } catch (const PlatformException& failure) {
        // The exception's code is read as an errno value, which strerror() turns into words.
        throw startFailure(program, int(failure.error().code));
    }
}

}  // namespace

DesktopOpener& DesktopOpener::system()
{
    static GioDesktopOpener opener;
    return opener;
}
