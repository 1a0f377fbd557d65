#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class UserDefaults;

// The servers to which keys and other credential files may go over plain
// FTP. Each change is stored at once; the upload guard reads the list
// each time it runs.
class FtpCredentialHostsEditor : public QWidget
{
    Q_OBJECT

public:
    explicit FtpCredentialHostsEditor(UserDefaults& defaults, QWidget* parent = nullptr);

    QListWidget* hostList() const { return m_hosts; }
    QLineEdit* hostField() const { return m_field; }
    QPushButton* allowButton() const { return m_allow; }
    QPushButton* removeButton() const { return m_remove; }

private:
    void allowTypedHost();
    void removeSelectedHosts();
    void store();
    void updateButtons();

    UserDefaults& m_defaults;
    QListWidget* m_hosts;
    QLineEdit* m_field;
    QPushButton* m_allow;
    QPushButton* m_remove;
};
