#pragma once

#include "Quillmast/model/alerts/Alert.h"

#include <QDialog>
#include <QHash>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One Alert as a dialog: its texts as plain text, its buttons in order,
// its check box, name field and pop-up. A bare letter press (Shift allowed, no
// Control, Alt or Meta) clicks the button or check box that holds that
// letter; the letters are underlined as mnemonics, so Alt+letter works too.
class AlertDialog : public QDialog
{
    Q_OBJECT

public:
    // The letters come from the alert as given: attach them beforehand.
    explicit AlertDialog(const Alert& alert, QWidget* parent = nullptr);

    // How the user closed it; dismissed until a button did.
    AlertAnswer answer() const { return m_answer; }

    QList<QAbstractButton*> buttons() const { return m_buttons; }
    QCheckBox* checkBox() const { return m_checkBox; }
    QLineEdit* nameField() const { return m_nameField; }
    QComboBox* popUp() const { return m_popUp; }
    // The alert's detailed text, shown by "Details..."; both null without one.
    QPlainTextEdit* details() const { return m_details; }
    QPushButton* detailsButton() const { return m_detailsButton; }
    void showDetails();

    // The title with its letter marked as a mnemonic and every other '&' kept literal.
    static QString mnemonicTitle(const QString& title, const std::optional<QChar>& letter);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buttonClicked(int index);
    void addLetter(const std::optional<QChar>& letter, QAbstractButton* button);
    void selectBaseName();

    QList<QAbstractButton*> m_buttons;
    QCheckBox* m_checkBox = nullptr;
    QLineEdit* m_nameField = nullptr;
    QComboBox* m_popUp = nullptr;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_detailsButton = nullptr;
    QHash<QChar, QAbstractButton*> m_letters;
    AlertAnswer m_answer = AlertAnswer::dismissed();
    bool m_baseNameSelected = false;
};
