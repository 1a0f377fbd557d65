/*
 * Builds the rows that the connection dialogs share and runs their behaviour: the pop-up of saved
 * connections, the status line with its details, and the buttons. The frame decides what is shown
 * and how the constructor first fills the pop-up, by setMenu() for the server frame and by
 * setSavedConnections() for the saved-kind one. Choices leave through entryChosen, whether made by
 * the user, by chooseEntry() or by Ctrl and a digit. Results go to showProgress(), showSuccess()
 * or showError(); the latter two clear the line again after a pause, but leave a failure's details
 * open to reading.
 */
#include "Quillmast/ui/connect/ConnectionDialogForm.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/connect/FailureLines.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/connect/StatusLineLabel.h"
#include "Quillmast/ui/theme/SystemColors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>

namespace {

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The result is the digit, 1 to 9, and 0 means no such key. Qt numbers the digit keys in a row, so
// Key_3 minus Key_0 gives 3.
int digitOf(const QKeyEvent& key)
{
    if (key.key() < Qt::Key_1 || key.key() > Qt::Key_9)
        return 0;
    return key.key() - Qt::Key_0;
}

}  // namespace

ConnectionDialogForm::ConnectionDialogForm(QDialog& dialog, Pause pause, Frame frame)
    : QObject(&dialog)
    , m_dialog(dialog)
    , m_pause(pauseOrTimer(std::move(pause)))
    , m_frame(frame)
    , m_savedRow(new QWidget(&dialog))
    , m_statusRow(new QWidget(&dialog))
    , m_buttonRow(new QWidget(&dialog))
    , m_popup(new QComboBox(m_savedRow))
    , m_delete(new QPushButton(QStringLiteral("Delete"), m_savedRow))
    , m_save(new QCheckBox(QStringLiteral("Save to Keychain"), &dialog))
    , m_status(new StatusLineLabel(m_statusRow))
    , m_spinner(new QProgressBar(m_statusRow))
    , m_details(new QPushButton(QStringLiteral("Details..."), m_statusRow))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), m_buttonRow))
    , m_test(new QPushButton(QStringLiteral("Test"), m_buttonRow))
    , m_connect(new QPushButton(QStringLiteral("Connect"), m_buttonRow))
{
    auto* saved = new QHBoxLayout(m_savedRow);
    saved->setContentsMargins(0, 0, 0, 0);
    auto* savedTitle = new QLabel(QStringLiteral("Saved:"), m_savedRow);
    saved->addWidget(savedTitle);
    saved->addWidget(m_popup, 1);
    saved->addWidget(m_delete);
    m_delete->setFixedWidth(60);
    m_delete->setEnabled(false);
    m_save->setChecked(true);

    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(20, 0, 20, 0);
    status->addWidget(m_status, 1);
    status->addWidget(m_details);
    // An empty range makes Qt show a busy indicator instead of a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedSize(16, 16);
    m_spinner->setTextVisible(false);
    m_spinner->hide();
    m_status->setIndicator(m_spinner);
    m_details->setAutoDefault(false);
    // As tall as the line: showing it must not move the rows below.
    m_details->setFlat(true);
    m_details->setFixedHeight(m_status->sizeHint().height());
    m_details->hide();
    connect(m_details, &QPushButton::clicked, this, &ConnectionDialogForm::openDetails);
    setLabelColor(m_status, systemColor(SystemColor::secondaryLabel));

    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The share and cloud dialogs keep Cancel beside Connect.
    if (m_frame != Frame::server)
        buttons->addStretch();
    buttons->addWidget(m_cancel);
    if (m_frame == Frame::server)
        buttons->addStretch();
    buttons->addWidget(m_test);
    buttons->addWidget(m_connect);
    m_test->setFixedWidth(80);
    m_connect->setFixedWidth(80);
    m_connect->setDefault(true);
    // Push buttons in a dialog are auto-default, so one with the focus would take Enter from
    // Connect; these do not.
    m_test->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    // activated reports only the user's choices, so filling the pop-up or setting its index from
    // code emits no entryChosen by itself.
    connect(m_popup, &QComboBox::activated, this, &ConnectionDialogForm::entryChosen);
    if (m_frame == Frame::cloudDrive) {
        // The casts give the list one element type, which the loop needs to deduce it.
        for (QWidget* unused : {static_cast<QWidget*>(m_savedRow), static_cast<QWidget*>(m_save),
                                static_cast<QWidget*>(m_test)})
            unused->hide();
        buttons->setSpacing(12);
        return;
    }
    if (m_frame == Frame::savedKind) {
        savedTitle->setFixedWidth(80);
        savedTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_test->hide();
        m_delete->setText(QString());
        m_delete->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
        m_delete->setAccessibleName(QStringLiteral("Delete"));
        m_delete->setToolTip(QStringLiteral("Delete"));
        m_delete->setFlat(true);
        m_delete->setFixedWidth(24);
        setSavedConnections({});
        return;
    }
    // Ctrl+digit is the dialog's wherever its focus is, text fields included.
    qApp->installEventFilter(this);
    // Only the server frame gets this far; the other two returned above without the key filter.
    setMenu(SavedConnectionMenu());
}

ConnectionDialogForm::~ConnectionDialogForm()
{
    qApp->removeEventFilter(this);
}

void ConnectionDialogForm::setMenu(SavedConnectionMenu menu)
{
    m_menu = std::move(menu);
    m_popup->clear();
    auto* model = qobject_cast<QStandardItemModel*>(m_popup->model());
    // Each entry adds exactly one row, separators included, so a row number is also an index into
    // m_menu.entries, and the result of entryForDigit() is used as a row.
    for (const SavedConnectionMenu::Entry& entry : m_menu.entries) {
        if (entry.kind == SavedConnectionMenu::Entry::Kind::separator) {
            m_popup->insertSeparator(m_popup->count());
            continue;
        }
        m_popup->addItem(entry.title);
        if (entry.kind == SavedConnectionMenu::Entry::Kind::header && model)
            model->item(m_popup->count() - 1)->setEnabled(false);
    }
    m_popup->setCurrentIndex(0);
    m_delete->setEnabled(false);
}

void ConnectionDialogForm::setSavedConnections(const QList<StoredCredential>& saved)
{
    m_popup->clear();
    m_popup->addItem(newConnectionTitle);
    // Row 0 holds newConnectionTitle; with saved connections, row 1 is the separator and they
    // begin at row 2, each carrying its id as item data.
    if (!saved.isEmpty())
        m_popup->insertSeparator(1);
    for (const StoredCredential& credential : saved)
        m_popup->addItem(credential.name, credential.id);
    m_popup->setCurrentIndex(0);
    m_delete->setEnabled(!saved.isEmpty());
}

void ConnectionDialogForm::chooseEntry(int index)
{
    m_popup->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated, so the signal is sent by hand; the row is already
    // current when receivers run.
    Q_EMIT entryChosen(index);
}

bool ConnectionDialogForm::selectSavedConnection(int digit)
{
    const std::optional<int> entry = m_menu.entryForDigit(digit);
    if (!entry)
        return false;
    chooseEntry(*entry);
    return true;
}

bool ConnectionDialogForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // The filter sits on the application and sees the keys of other windows' widgets too; these
    // pass through.
    if (static_cast<QWidget*>(watched)->window() != &m_dialog)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Exactly Ctrl: with Shift, Alt, Super or from the keypad the key is the field's.
    if (key.modifiers() != Qt::ControlModifier)
        return false;
    const int digit = digitOf(key);
    // True swallows the key. A digit without an entry returns false, so the focused field still
    // gets it.
    return digit != 0 && selectSavedConnection(digit);
}

QLabel* ConnectionDialogForm::statusLabel() const
{
    return m_status;
}

void ConnectionDialogForm::showProgress(const QString& text, bool inSecondaryColor)
{
    forgetDetails();
    m_status->setLine(text);
    if (inSecondaryColor)
        setLabelColor(m_status, systemColor(SystemColor::secondaryLabel));
}

void ConnectionDialogForm::showSuccess(const QString& text)
{
    forgetDetails();
    showTransient(text, systemColor(SystemColor::systemGreen));
}

void ConnectionDialogForm::showError(const QString& text)
{
    const FailureLines failure = FailureLines::of(text);
    showTransient(failure.line, systemColor(SystemColor::systemRed));
    // Runs after the line is set, since isElided() has to judge the new text. A line too long to
    // fit becomes its own details when the failure brings none, so the full wording can still be
    // read.
    m_failureDetails = failure.details.isEmpty() && m_status->isElided() ? failure.line : failure.details;
    m_details->setVisible(!m_failureDetails.isEmpty());
    m_status->placeIndicator();
}

void ConnectionDialogForm::forgetDetails()
{
    m_failureDetails.clear();
    m_details->hide();
}

void ConnectionDialogForm::openDetails()
{
    if (m_failureDetails.isEmpty())
        return;
    // The alert's headline is taken from the details by FailureLines again; the full text goes
    // below it.
    Alert alert = Alert::message(AlertStyle::warning, m_dialog.windowTitle(),
                                 FailureLines::of(m_failureDetails).line);
    alert.detailedText = m_failureDetails;
    auto* details = new AlertDialog(alert, &m_dialog);
    // Nothing keeps the pointer, so the alert deletes itself on closing.
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->showDetails();
    details->setWindowModality(Qt::WindowModal);
    details->open();
}

void ConnectionDialogForm::showTransient(const QString& text, const QColor& color)
{
    m_status->setLine(text);
    setLabelColor(m_status, color);
    clearAfterDelay();
}

// Each message starts its own clearing: an earlier one may clear a later
// message early, which keeps the line from holding stale news.
QCoro::Task<> ConnectionDialogForm::clearAfterDelay()
{
    // The form dies with its dialog, which may be destroyed during the pause.
    QPointer<ConnectionDialogForm> self(this);
    co_await m_pause(statusClearDelay);
    if (!self)
        co_return;
    // "Details..." stays: the whole reason is still there to read.
    m_status->setLine(QString());
    // Back to the colour the constructor set, which a later progress line shown without the
    // secondary colour flag then keeps.
    setLabelColor(m_status, systemColor(SystemColor::secondaryLabel));
}

void ConnectionDialogForm::setBusy(bool busy)
{
    m_spinner->setVisible(busy);
    m_status->placeIndicator();
}
