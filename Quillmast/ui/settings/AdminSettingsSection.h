#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AdminAuditLog;
class AdminModeManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class UserDefaults;
class UserPrompter;

// The General tab's admin rows: whether the privileged helper is installed
// (with "Install Helper" when not), the master switch, the session switch,
// when the session switch drops by itself, and the audit log's reveal and
// chain check. They drive the application's admin manager and audit log.
class AdminSettingsSection : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        UserDefaults* defaults = nullptr;
        UserPrompter* prompter = nullptr;
        AdminModeManager* manager = nullptr;
        AdminAuditLog* audit = nullptr;
        // Shows a file selected in the desktop's file manager.
        std::function<void(const QString&)> reveal;
        // Opens a folder in the desktop's file manager.
        std::function<void(const QString&)> openFolder;
    };

    explicit AdminSettingsSection(Services services, QWidget* parent = nullptr);

    QLabel* adminStatusLabel() const { return m_statusLabel; }
    QPushButton* installHelperButton() const { return m_installButton; }
    QCheckBox* allowedCheckbox() const { return m_allowedCheckbox; }
    QCheckBox* alwaysUseAdminCheckbox() const { return m_alwaysUseAdminCheckbox; }
    QComboBox* autoExitPopup() const { return m_autoExitPopup; }

    void updateAdminStatus();
    QCoro::Task<> installAdminHelper();
    QCoro::Task<> toggleAdminAllowed(bool on);
    QCoro::Task<> toggleAlwaysUseAdmin(bool on);
    void adminAutoExitChanged();
    void revealAuditLog();
    QCoro::Task<> verifyAuditLog();

private:
    QComboBox* makeAutoExitPopup();
    QCoro::Task<> warn(QString title, QString text);

    Services m_services;
    QLabel* m_statusLabel;
    QPushButton* m_installButton;
    QCheckBox* m_allowedCheckbox;
    QCheckBox* m_alwaysUseAdminCheckbox;
    QComboBox* m_autoExitPopup;
};
