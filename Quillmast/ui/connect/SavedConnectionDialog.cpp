/*
 * Runs a saved-connection dialog from reading the keychain's list through filling the form to
 * connecting and saving, while the subclass supplies its own controls and the provider to connect.
 * A subclass makes its controls first and then calls build(), which lays them out and wires the
 * buttons to the coroutines here. Those coroutines suspend while the session or a prompt is busy,
 * and the dialog can be destroyed meanwhile, so they hold a QPointer to it and leave once that is
 * null. The pop-up's entries and m_savedCredentials share one order, which selecting and deleting
 * both rely on.
 */
#include "Quillmast/ui/connect/SavedConnectionDialog.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/connect/ConnectionAlerts.h"
#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "Quillmast/ui/connect/SingleLineTextFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The extras block's label column, the same in every kind's dialog.
constexpr int kExtrasLabelWidth = 80;

}  // namespace

// m_session and m_form are initialised from m_services, because the parameter has been moved from
// by then; m_services must therefore stay declared before them. The kind's virtual methods cannot
// be reached from here, so the layout waits for build().
SavedConnectionDialog::SavedConnectionDialog(const Frame& frame, ConnectionDialogServices services,
                                             QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_contentSize(frame.contentSize)
    , m_progressText(frame.progressText)
    , m_deleteEnabledWhenUnreadable(frame.deleteEnabledWhenUnreadable)
    , m_rereadsChosenConnection(frame.rereadsChosenConnection)
    , m_labelWidth(frame.labelWidth)
    , m_session(new ConnectionSession(frame.kind, m_services.sessionServices(), this))
    , m_form(new ConnectionDialogForm(*this, m_services.pause, ConnectionDialogForm::Frame::savedKind))
    , m_extras(new ConnectionExtrasView(kExtrasLabelWidth, this))
{
    setWindowTitle(frame.title);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
}

SavedConnectionDialog::~SavedConnectionDialog() = default;

QLabel* SavedConnectionDialog::makeLabel(const QString& text, QWidget* parent) const
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(m_labelWidth);
    return label;
}

QLineEdit* SavedConnectionDialog::makeField(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

void SavedConnectionDialog::build(const QList<std::pair<QString, QWidget*>>& rows, QWidget* note)
{
    Layout layout;
    layout.rows = rows;
    layout.note = note;
    build(layout);
}

void SavedConnectionDialog::build(const Layout& layout)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    if (layout.note)
        column->addWidget(layout.note);
    column->addWidget(m_form->savedRow());
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int row = 0;
    for (const auto& [title, control] : layout.rows) {
        grid->addWidget(makeLabel(title, this), row, 0);
        // A control of fixed width (a pop-up) keeps to the left; fields run to the margin.
        const bool fixedWidth = control->maximumWidth() < QWIDGETSIZE_MAX;
        grid->addWidget(control, row++, 1, fixedWidth ? Qt::AlignLeft : Qt::Alignment());
    }
    for (QWidget* check : layout.checks)
        grid->addWidget(check, row++, 1);
    // The row counter is not advanced here, since nothing follows the save box in the grid.
    if (!layout.saveBelowBlocks)
        grid->addWidget(m_form->saveCredentialsCheckbox(), row, 1);
    column->addLayout(grid);
    for (QWidget* block : {layout.block, layout.blockBody}) {
        if (block)
            column->addWidget(block);
    }
    if (layout.saveBelowBlocks) {
        auto* saveRow = new QHBoxLayout;
        // Indents the box to the left edge of the controls: a label width of 80 plus the grid's
        // gap of 8 puts it 88 px in.
        saveRow->addSpacing(m_labelWidth + grid->horizontalSpacing());
        saveRow->addWidget(m_form->saveCredentialsCheckbox());
        column->addLayout(saveRow);
    }
    column->addWidget(m_form->statusRow());
    column->addStretch();
    column->addWidget(m_form->buttonRow());
    setFixedSize(m_contentSize);
    // Between the kind's rows and the status line; the window grows by it.
    m_extras->install(column, column->indexOf(m_form->statusRow()), this);
    // Has to follow the layout work, because only line edits that already exist below the dialog
    // are covered.
    SingleLineTextFields::apply(this);
    connectActions();
}

// The tasks the coroutines return are dropped on purpose: a QCoro task starts at once and runs on
// without its handle. With this as context object, the connections end with the dialog.
void SavedConnectionDialog::connectActions()
{
    connect(m_form, &ConnectionDialogForm::entryChosen, this,
            [this](int index) { savedConnectionSelected(index); });
    connect(m_form->deleteButton(), &QPushButton::clicked, this, [this] { deleteConnection(); });
    connect(m_form->connectButton(), &QPushButton::clicked, this, [this] { connectToServer(); });
    connect(m_form->cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
}

// --- showing ---

void SavedConnectionDialog::showAsSheet(QWidget* parent)
{
    // The flags are passed along because setParent() with a parent alone clears the window type,
    // which would turn the dialog into a child drawn inside parent.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(Qt::WindowModal);
    // Only started here, not awaited: the dialog opens right away and the list fills in when the
    // read has finished.
    reloadSavedConnections();
    open();
}

QCoro::Task<> SavedConnectionDialog::reloadSavedConnections()
{
    QPointer<SavedConnectionDialog> self(this);
    auto reading = m_session->loadSaved();
    const ConnectionSession::Saved saved = co_await reading;
    if (!self)
        co_return;
    // The list and the pop-up are replaced without a wait between them, so no choice can meet a
    // new list with old entries.
    m_savedCredentials = saved.credentials;
    m_extras->setGroupNames(saved.groupNames);
    m_form->setSavedConnections(m_savedCredentials);
}

// --- the list ---

QCoro::Task<> SavedConnectionDialog::savedConnectionSelected(int index)
{
    if (index == 0) {
        resetFields();
        m_extras->load(std::nullopt);
        m_form->deleteButton()->setEnabled(false);
        co_return;
    }
    // Entries 0 and 1 are the empty form and the separator. With three saved connections, indexes
    // 2 to 4 give 0 to 2; the separator gives -1 and is turned away, as is an index past the end.
    const qsizetype at = index - 2;
    if (at < 0 || at >= m_savedCredentials.size())
        co_return;
    QPointer<SavedConnectionDialog> self(this);
    std::optional<StoredCredential> record = m_savedCredentials[at];
    if (m_rereadsChosenConnection) {
        // Loading stamps the record as just used.
        auto loading = m_session->loadConnection(record->id);
        // Overwrites the copy taken from the list, so a record that cannot be read leaves this
        // empty and the fields below stay as they were.
        record = co_await loading;
        if (!self)
            co_return;
    }
    if (record) {
        fillFields(*record);
        m_extras->load(record);
    }
    if (record || m_deleteEnabledWhenUnreadable)
        m_form->deleteButton()->setEnabled(true);
    if (record)
        Q_EMIT savedConnectionLoaded();
}

QCoro::Task<> SavedConnectionDialog::deleteConnection()
{
    // The same offset as in savedConnectionSelected(): with the empty entry or the separator
    // current, this returns before anything is asked.
    const qsizetype at = m_form->savedConnectionsPopup()->currentIndex() - 2;
    if (at < 0 || at >= m_savedCredentials.size())
        co_return;
    // Copied before the first wait, so the connection removed is the one the question named, even
    // if a reload replaces m_savedCredentials in between.
    const StoredCredential chosen = m_savedCredentials[at];
    QPointer<SavedConnectionDialog> self(this);
    const AlertAnswer answer
        = co_await m_services.prompter()->ask(ConnectionAlerts::deleteNamedConnection(chosen.name));
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    // A failed delete still reads the list again, which shows what is left.
    auto deleting = m_session->remove(chosen.id);
    co_await deleting;
    if (!self)
        co_return;
    co_await reloadSavedConnections();
    // Takes the path of the empty entry directly: it clears the kind's fields and the extras and
    // turns Delete off.
    if (self)
        co_await savedConnectionSelected(0);
}

// --- connecting ---

QList<QWidget*> SavedConnectionDialog::busyControls() const
{
    QList<QWidget*> controls{m_form->savedConnectionsPopup()};
    controls += inputControls();
    controls << m_form->saveCredentialsCheckbox() << m_form->connectButton();
    return controls;
}

// The busy controls are all switched alike, so connectingChanged() must come after them. A kind
// whose controls depend on each other, such as account fields that guest access rules out, can
// then turn some of them off again.
void SavedConnectionDialog::setConnecting(bool busy)
{
    for (QWidget* control : busyControls())
        control->setEnabled(!busy);
    connectingChanged(busy);
    m_form->setBusy(busy);
}

QCoro::Task<> SavedConnectionDialog::connectToServer()
{
    // Reads the form once, before any wait; the connecting, saving and messages below work from
    // this copy rather than from the fields.
    const Attempt attempt = prepareAttempt();
    if (!attempt.error.isEmpty()) {
        m_form->showError(attempt.error);
        co_return;
    }
    QPointer<SavedConnectionDialog> self(this);
    setConnecting(true);
    m_form->showProgress(m_progressText, false);
    auto connecting = m_session->connectProvider(attempt.provider, attempt.host);
    const std::optional<ConnectionSession::Failure> failure = co_await connecting;
    if (!self)
        co_return;
    if (failure) {
        setConnecting(false);
        m_form->showError(failure->alertText());
        co_return;
    }

    // Stays empty when the box is not ticked, so onConnect then gets no record and no failed save
    // is reported.
    ConnectionRecordSaving::Kept kept;
    if (m_form->saveCredentialsCheckbox()->isChecked()) {
        // extras() is evaluated in the capture, on the dialog's thread, because the lambda runs on
        // the I/O pool, where widgets must not be touched. It holds copies only and does not refer
        // to the dialog.
        auto saving = m_session->save<ConnectionRecordSaving::Kept>(
            [save = attempt.save, extras = m_extras->extras()](KeychainConnectionStore* store) {
                return save(store, extras);
            });
        kept = co_await saving;
        if (!self)
            co_return;
    }
    setConnecting(false);

    // The owner may let go of this dialog once it has the connection.
    UserPrompter* prompter = m_services.prompter();
    // Guarded on its own, since the window can go away during onConnect as well; the alert then
    // gets a null owner.
    QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A copy, because the callback may destroy the dialog and with it m_onConnect while that
    // function is still running.
    const OnConnect onConnect = m_onConnect;
    accept();
    if (onConnect)
        onConnect(attempt.provider, kept.record);
    // From the callback on, only locals of the coroutine are used, no members. A failed save does
    // not undo the connection: the provider has been handed on already, and the notice follows.
    if (!kept.failure.isEmpty() && prompter)
        co_await prompter->ask(ConnectionAlerts::saveFailed(attempt.displayName, kept.failure, owner.data()));
}
