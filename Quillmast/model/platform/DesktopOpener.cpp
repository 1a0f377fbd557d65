#include "Quillmast/model/platform/DesktopOpener.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/PathComponents.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

OpeningError::OpeningError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

namespace {

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;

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
        throw OpeningError(
            QStringLiteral("Couldn't read \u201C%1\u201D: %2").arg(shownName(path), takeMessage(error)));
    }
    const char* type = g_file_info_get_content_type(info.get());
    return type ? type : "application/octet-stream";
}

QString noApplication(const QString& path)
{
    return QStringLiteral("No application is set to open \u201C%1\u201D.").arg(shownName(path));
}

void launch(GAppInfo* app, const QString& path)
{
    GRef<GFile> file(g_file_new_for_path(PathCodec::encode(path).constData()));
    GList files{file.get(), nullptr, nullptr};
    GError* error = nullptr;
    if (!g_app_info_launch(app, &files, nullptr, &error)) {
        throw OpeningError(
            QStringLiteral("Couldn't open \u201C%1\u201D with %2: %3")
                .arg(shownName(path), QString::fromUtf8(g_app_info_get_name(app)), takeMessage(error)));
    }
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

    void startDetached(const QString& program, const QStringList& arguments) override;
};

// Everything the children need is made before fork: after it, only calls
// that are safe in a child of a threaded process run.
void GioDesktopOpener::startDetached(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> words{PathCodec::encode(program)};
    for (const QString& argument : arguments)
        words.push_back(PathCodec::encode(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The grandchild writes exec's errno here; a close without a word is success.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw startFailure(program, errno);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(argv[0], argv.data());
        const int failure = errno;
        (void)!write(report[1], &failure, sizeof failure);
        _exit(127);
    }
    close(report[1]);
    if (child < 0) {
        const int failure = errno;
        close(report[0]);
        throw startFailure(program, failure);
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof failure))
        throw startFailure(program, failure);
}

}  // namespace

DesktopOpener& DesktopOpener::system()
{
    static GioDesktopOpener opener;
    return opener;
}
