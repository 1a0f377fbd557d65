#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class AdminModeManager;
class QLabel;
class QPushButton;
class UserPrompter;

// Whether the privileged helper is installed, with a button that installs
// it when it is not. It shows the state read when it was made and after its
// own successful installation; an installation started elsewhere shows once
// the view is made again. A failed one is told as "Installation Failed".
class AdminModeStatusView : public QWidget
{
    Q_OBJECT

public:
    AdminModeStatusView(AdminModeManager& manager, UserPrompter& prompter, QWidget* parent = nullptr);

    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* installButton() const { return m_installButton; }

    // The button's action.
    QCoro::Task<> installHelper();

private:
    void updateState();
    QCoro::Task<> showError(QString description);

    AdminModeManager& m_manager;
    UserPrompter& m_prompter;
    QLabel* m_statusLabel;
    QPushButton* m_installButton;
};
