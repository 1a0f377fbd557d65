#pragma once

#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/connect/SavedConnectionMenu.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QColor;
class QComboBox;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class StatusLineLabel;

// What every connection dialog shares: the "Saved:" list with its Delete
// button and Ctrl+digit keys, "Save to Keychain", the status line with its
// busy indicator, and Cancel, Test and Connect. A message on the status line
// clears itself 3.0 s after it was shown, whatever the line shows by then.
// An error shows its first line there, cut to the dialog's width; when it
// says more, or the line is cut, "Details..." beside it shows all of it,
// until the next message.
// The share and cloud dialogs (Frame::savedKind) list their saved
// connections by name alone, with no keys and no Test, and their Delete is
// a trash symbol that is enabled while the list holds any. The cloud drive
// dialogs (Frame::cloudDrive) save nothing: they show only the status line,
// Cancel and Connect.
class ConnectionDialogForm : public QObject
{
    Q_OBJECT

public:
    enum class Frame { server, savedKind, cloudDrive };

    // How long a result or an error stays on the status line.
    static constexpr std::chrono::milliseconds statusClearDelay{3000};
    static inline const QString newConnectionTitle = QStringLiteral("New Connection...");

    // The rows are made as children of dialog and placed by it. pause: the
    // wait before the status clears; a timer when empty.
    ConnectionDialogForm(QDialog& dialog, Pause pause = {}, Frame frame = Frame::server);
    ~ConnectionDialogForm() override;

    QWidget* savedRow() const { return m_savedRow; }
    QWidget* statusRow() const { return m_statusRow; }
    QWidget* buttonRow() const { return m_buttonRow; }

    QComboBox* savedConnectionsPopup() const { return m_popup; }
    QPushButton* deleteButton() const { return m_delete; }
    QCheckBox* saveCredentialsCheckbox() const { return m_save; }
    QLabel* statusLabel() const;
    StatusLineLabel* statusLine() const { return m_status; }
    QPushButton* detailsButton() const { return m_details; }
    // What "Details..." shows; empty while it is hidden.
    const QString& failureDetails() const { return m_failureDetails; }
    QProgressBar* spinner() const { return m_spinner; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Rebuilds the list; "New Connection" is selected and Delete disabled.
    void setMenu(SavedConnectionMenu menu);
    const SavedConnectionMenu& menu() const { return m_menu; }
    // Frame::savedKind: "New Connection...", and after a separator the
    // saved connections by name; Delete is enabled exactly when there are any.
    void setSavedConnections(const QList<StoredCredential>& saved);
    // Selects the entry and reports it, as the user's own choice would.
    void chooseEntry(int index);
    // Ctrl+digit: the entry digit + 1, unless there is none or it is a
    // separator; answers whether it chose one.
    bool selectSavedConnection(int digit);

    // Progress that stays; in the secondary colour when asked, else in the
    // colour the line has.
    void showProgress(const QString& text, bool inSecondaryColor);
    // A result in green, an error in red; each clears after statusClearDelay.
    void showSuccess(const QString& text);
    void showError(const QString& text);

    // Busy: the spinner runs; the caller enables its own fields.
    void setBusy(bool busy);

Q_SIGNALS:
    // The user chose an entry of the list (or a Ctrl+digit did).
    void entryChosen(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTransient(const QString& text, const QColor& color);
    void forgetDetails();
    void openDetails();
    QCoro::Task<> clearAfterDelay();

    QDialog& m_dialog;
    Pause m_pause;
    Frame m_frame;
    SavedConnectionMenu m_menu;
    QWidget* m_savedRow;
    QWidget* m_statusRow;
    QWidget* m_buttonRow;
    QComboBox* m_popup;
    QPushButton* m_delete;
    QCheckBox* m_save;
    StatusLineLabel* m_status;
    QProgressBar* m_spinner;
    QPushButton* m_details;
    QString m_failureDetails;
    QPushButton* m_cancel;
    QPushButton* m_test;
    QPushButton* m_connect;
};
