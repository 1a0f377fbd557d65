/*
 * Works out which terminal the settings stand for and starts it in a folder, with an alert when
 * either step fails. open() has program() run on the I/O pool, then launches the result or asks
 * the prompter to show why it can't. The services passed in may leave out the launcher and the
 * search path, which the constructor then fills in.
 */
#include "Quillmast/model/platform/ExternalTerminal.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/platform/ExternalTerminalApp.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/DetachedLaunch.h"

namespace {

bool choosesOther(const UserDefaults& defaults)
{
    return ExternalTerminalApps::current(defaults) == ExternalTerminalApp::other;
}

}  // namespace

ExternalTerminal::ExternalTerminal(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Calling an empty std::function throws, so the defaults set here let open() call both
    // services unchecked.
    if (!m_services.launch) {
        m_services.launch = [](const QString& program, const QString& folder) {
            DetachedLaunch::start(program, {}, folder);
        };
    }
    if (!m_services.searchPath)
        m_services.searchPath = [] { return qEnvironmentVariable("PATH"); };
}

std::optional<QString> ExternalTerminal::program(const UserDefaults& defaults, const QString& searchPath)
{
    const std::optional<QString> app
        = ExternalTerminalApps::appURL(ExternalTerminalApps::current(defaults), defaults, searchPath);
    // An entry is read, never run, whatever its mode says.
    if (app && app->endsWith(QLatin1String(".desktop")))
        return ExternalTerminalApps::entryProgram(*app, searchPath);
    return app;
}

QCoro::Task<> ExternalTerminal::open(QString folder)
{
    // This object may be destroyed while the coroutine is suspended; the QPointer then reads null
    // and members are left alone.
    QPointer<ExternalTerminal> self(this);
    const QString searchPath = m_services.searchPath();
    // The worker captures this pointer rather than this object, so only the UserDefaults has to
    // outlive the job.
    const UserDefaults* defaults = m_services.defaults;
    // A chosen desktop entry is read from the disk.
    auto finding = onIoPool([defaults, searchPath] { return program(*defaults, searchPath); });
    const std::optional<QString> chosen = co_await finding;
    if (!self)
        co_return;
    if (!chosen) {
        co_await m_services.prompter->ask(unavailableAlert(*m_services.defaults, m_services.window));
        co_return;
    }
    // co_await is not allowed inside a catch handler, so the exception is kept and shown after it.
    std::exception_ptr failure;
    try {
        m_services.launch(*chosen, folder);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await m_services.prompter->ask(failureAlert(failure, m_services.window));
}

Alert ExternalTerminal::unavailableAlert(const UserDefaults& defaults, QObject* window)
{
    // The display name of the other choice is "Other", which would make the title read "Other
    // isn’t available".
    const QString subject = choosesOther(defaults)
        ? QStringLiteral("The chosen terminal app")
        : ExternalTerminalApps::displayName(ExternalTerminalApps::current(defaults));
    return Alert::message(AlertStyle::warning, subject + QStringLiteral(" isn\u2019t available"),
                          QStringLiteral("Choose a terminal app in Settings > External Tools."), window);
}

Alert ExternalTerminal::failureAlert(const std::exception_ptr& error, QObject* window)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn\u2019t open the terminal"),
                          FileOperationErrorDialog::fullText(error), window);
}
