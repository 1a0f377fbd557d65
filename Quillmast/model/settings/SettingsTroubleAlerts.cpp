/*
 * Turns trouble with the settings file into alerts. start() tells at once of a file already set
 * aside, then installs a handler for failed saves. That handler posts to this object's thread,
 * where tell() asks the prompter.
 */
#include "Quillmast/model/settings/SettingsTroubleAlerts.h"

#include "Quillmast/model/alerts/UserPrompter.h"

#include "TessalCore/platform/UserDefaults.h"

SettingsTroubleAlerts::SettingsTroubleAlerts(UserDefaults& defaults, UserPrompter& prompter, QObject* window,
                                             QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_prompter(prompter)
    , m_window(window)
{
}

SettingsTroubleAlerts::~SettingsTroubleAlerts()
{
    // The handler captures this, so it must be removed before the object goes.
    m_defaults.setSaveFailureHandler({});
}

void SettingsTroubleAlerts::start()
{
    if (const std::optional<QString> aside = m_defaults.setAsidePath())
        tell(setAsideAlert(*aside, m_window));
    // Called on the writer's thread, and never once this object has removed
    // it: the alert is asked on this object's own thread.
    m_defaults.setSaveFailureHandler([this](const QString& reason) {
        // With this as context, Qt drops a queued call whose object has been destroyed. The alert
        // is built only when the call runs, so m_window is null by then if the window is gone.
        QMetaObject::invokeMethod(
            this, [this, reason] { tell(saveFailureAlert(reason, m_window)); }, Qt::QueuedConnection);
    });
}

Alert SettingsTroubleAlerts::setAsideAlert(const QString& asidePath, QObject* window)
{
    return Alert::message(AlertStyle::warning,
                          QStringLiteral("The settings file was damaged and is set aside as ") + asidePath
                              + QStringLiteral(". Settings start from their defaults."),
                          {}, window);
}

Alert SettingsTroubleAlerts::saveFailureAlert(const QString& reason, QObject* window)
{
    return Alert::message(
        AlertStyle::warning,
        QStringLiteral("Settings can't be saved: ") + reason
            + QStringLiteral(". Changes are kept while Quillmast runs and saved when possible."),
        {}, window);
}

void SettingsTroubleAlerts::tell(Alert alert)
{
    // Only acknowledged: nothing waits for the answer.
    [](UserPrompter* prompter, Alert shown) -> QCoro::Task<> {
        // The prompter and alert are parameters, not captures: a coroutine's frame holds its
        // parameters, while captures would die with the temporary lambda at the first suspension.
        co_await prompter->ask(std::move(shown));
    }(&m_prompter, std::move(alert));
}
