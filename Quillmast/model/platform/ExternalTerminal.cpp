#include "Quillmast/model/platform/ExternalTerminal.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/DetachedLaunch.h"

namespace {

// Those that open a shell in their working folder when given no arguments.
const QStringList& knownTerminals()
{
    static const QStringList names{
        QStringLiteral("x-terminal-emulator"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("konsole"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("tilix"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("foot"),
        QStringLiteral("xterm"),
    };
    return names;
}

std::optional<QString> findInPath(const QString& name, const QString& searchPath)
{
    for (const QString& folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative entry would depend on wherever the application was started.
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString candidate = folder + QLatin1Char('/') + name;
        if (LocalFileInfo::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool choosesOther(const UserDefaults& defaults)
{
    return defaults.string(ExternalTerminal::choiceKey) == ExternalTerminal::otherChoice;
}

}  // namespace

ExternalTerminal::ExternalTerminal(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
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
    if (choosesOther(defaults)) {
        const QString path = defaults.string(customAppPathKey).value_or(QString());
        if (path.startsWith(QLatin1Char('/')) && LocalFileInfo::isExecutableFile(path))
            return path;
        return std::nullopt;
    }
    for (const QString& name : knownTerminals()) {
        if (std::optional<QString> found = findInPath(name, searchPath))
            return found;
    }
    return std::nullopt;
}

QCoro::Task<> ExternalTerminal::open(QString folder)
{
    QPointer<ExternalTerminal> self(this);
    const std::optional<QString> chosen = program(*m_services.defaults, m_services.searchPath());
    if (!chosen) {
        co_await m_services.prompter->ask(unavailableAlert(*m_services.defaults, m_services.window));
        co_return;
    }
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
    const QString subject
        = choosesOther(defaults) ? QStringLiteral("The chosen terminal app") : QStringLiteral("Terminal");
    return Alert::message(AlertStyle::warning, subject + QStringLiteral(" isn\u2019t available"),
                          QStringLiteral("Choose a terminal app in Settings > External Tools."), window);
}

Alert ExternalTerminal::failureAlert(const std::exception_ptr& error, QObject* window)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn\u2019t open the terminal"),
                          FileOperationErrorDialog::fullText(error), window);
}
