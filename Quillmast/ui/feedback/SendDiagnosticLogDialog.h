#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Send Diagnostic Log to Developer": an optional note and e-mail address
// and whether real names may go; nothing is sent until Send. Built afresh
// for each ask; window-modal over its parent, shown with open().
class SendDiagnosticLogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SendDiagnosticLogDialog(QWidget* parent = nullptr);

    QLineEdit* noteField() const { return m_note; }
    QLineEdit* emailField() const { return m_email; }
    QCheckBox* includeNamesBox() const { return m_includeNames; }
    QPushButton* sendButton() const { return m_send; }

Q_SIGNALS:
    // Send was chosen: the note and the address trimmed, blank as empty.
    void sendRequested(const QString& note, const QString& contact, bool includeNames);

private:
    QLineEdit* m_note;
    QLineEdit* m_email;
    QCheckBox* m_includeNames;
    QPushButton* m_send;
};
