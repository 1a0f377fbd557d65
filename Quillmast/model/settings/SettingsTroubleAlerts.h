#pragma once

#include "Quillmast/model/alerts/Alert.h"

#include <QObject>
#include <QPointer>
#include <QString>

class UserDefaults;
class UserPrompter;

// Tells the user what keeps the settings from their file, through the
// window's prompter once the window shows: a damaged file set aside as the
// settings were read, and saving that fails, once per run of failed writes.
// GUI thread.
class SettingsTroubleAlerts : public QObject
{
public:
    SettingsTroubleAlerts(UserDefaults& defaults, UserPrompter& prompter, QObject* window,
                          QObject* parent = nullptr);
    // No save failure is told after this.
    ~SettingsTroubleAlerts() override;

    // Tells of a file set aside, then of each run of failed saves to come
    // (or under way).
    void start();

    static Alert setAsideAlert(const QString& asidePath, QObject* window = nullptr);
    static Alert saveFailureAlert(const QString& reason, QObject* window = nullptr);

private:
    void tell(Alert alert);

    UserDefaults& m_defaults;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
