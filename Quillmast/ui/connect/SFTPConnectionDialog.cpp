/*
 * Runs the SFTP form from a choice in the saved list to a live provider. A chosen entry fills the
 * text fields, fields() takes a snapshot of them, and SFTPConnectionForm::buildConfig turns that
 * into a config or an error for the status line. The session then tests or connects a provider
 * made from the config, and on connecting a save step builds the record for the owner.
 * m_selectedCredentialId ties the fields to a stored record, for both deleting and saving. The
 * slow steps are coroutines, which hold a QPointer to the dialog and test it after a wait before
 * touching members again.
 */
#include "Quillmast/ui/connect/SFTPConnectionDialog.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/connect/AccountName.h"
#include "Quillmast/model/connect/ConnectionAlerts.h"
#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/model/connect/SFTPConnectionForm.h"
#include "Quillmast/ui/connect/AccessibleValueTextField.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "Quillmast/ui/connect/SingleLineTextFields.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/sftp/SFTPProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the labels here and by the extras view, so that the fields of both start at the same x
// position.
constexpr int kLabelWidth = 80;

QLabel* formLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(kLabelWidth);
    return label;
}

QLineEdit* field(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Automation sets ports through accessibility; the field takes it as typed.
QLineEdit* makePortField(QWidget* parent)
{
    auto* edit = new AccessibleValueTextField(parent);
    edit->setText(QStringLiteral("22"));
    edit->setFixedWidth(60);
    return edit;
}

// A stored port as field text, with 22 for a record or configuration host that names none: no
// value gives "22", 2222 gives "2222".
QString portText(std::optional<qint64> port)
{
    return QString::number(port.value_or(22));
}

}  // namespace

// Members are initialized in the order the header declares them, so m_services is ready when
// m_form takes its pause from it. The session is created in the body instead, because it needs the
// configuration path that is settled there.
SFTPConnectionDialog::SFTPConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_form(new ConnectionDialogForm(*this, m_services.pause))
    , m_extras(new ConnectionExtrasView(kLabelWidth, this))
    , m_nickname(field(QStringLiteral("optional — shown in place of user@host"), this))
    , m_host(field(QStringLiteral("server.example.com"), this))
    , m_port(makePortField(this))
    , m_username(field(QStringLiteral("username"), this))
    , m_password(field(QStringLiteral("password or key passphrase"), this))
    , m_privateKey(field(QStringLiteral("~/.ssh/id_rsa (optional)"), this))
    , m_initialPath(field(QStringLiteral("/home/user/projects (optional)"), this))
    , m_browseKey(new QPushButton(QStringLiteral("Browse..."), this))
    , m_disclosure(new QToolButton(this))
    , m_jumpHost(field(
          QStringLiteral("bastion.example.com  or  admin@hop1.example.com,hop2.example.com:2222"), this))
    , m_jumpPort(makePortField(this))
    , m_jumpUsername(field(QStringLiteral("jump-user"), this))
    , m_jumpKey(field(QStringLiteral("~/.ssh/id_rsa (optional)"), this))
    , m_browseJumpKey(new QPushButton(QStringLiteral("Browse..."), this))
{
    // Callers may leave these two services empty. The fallbacks must be in place before the
    // session is made and before a test or connect, since calling an empty std::function throws.
    if (m_services.sshConfigPath.isEmpty())
        m_services.sshConfigPath = AppPaths::homeDir() + QStringLiteral("/.ssh/config");
    if (!m_services.makeSFTPProvider)
        m_services.makeSFTPProvider
            = [](const SFTPConnectionConfig& config) { return std::make_shared<SFTPProvider>(config); };
    ConnectionSessionServices sessionServices = m_services.sessionServices();
    // Set again from m_services, so the session reads the same configuration file this dialog
    // settled on.
    sessionServices.sshConfigPath = m_services.sshConfigPath;
    m_session
        = new ConnectionSession(StoredCredential::CredentialType::sftp, std::move(sessionServices), this);
    setWindowTitle(QStringLiteral("Connect to SFTP Server"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_password->setEchoMode(QLineEdit::Password);
    buildControls();
    SingleLineTextFields::apply(this);
    connectActions();
}

SFTPConnectionDialog::~SFTPConnectionDialog() = default;

// Stacks the rows from top to bottom. The saved list, status line, check box and buttons belong to
// m_form, but their place in the window is decided here.
void SFTPConnectionDialog::buildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(m_form->savedRow());
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Nickname:", m_nickname},        {"Host:", m_host},         {"Port:", m_port},
        {"Username:", m_username},        {"Password:", m_password}, {"Private Key:", m_privateKey},
        {"Initial Path:", m_initialPath},
    };
    int row = 0;
    for (const auto& [title, edit] : rows) {
        grid->addWidget(formLabel(QString::fromUtf8(title), this), row, 0);
        // Fields run to the right margin; the key's ends before its Browse button.
        const int span = edit == m_privateKey ? 1 : 2;
        // The port is aligned left so that its 60-pixel field sits at the start of the wide cell;
        // the others fill theirs.
        grid->addWidget(edit, row, 1, 1, span, edit == m_port ? Qt::AlignLeft : Qt::Alignment());
        ++row;
    }
    // Row 5 is the private key's place in the table above, counting from 0 at the nickname. Adding
    // or moving a row before it means changing this number too.
    grid->addWidget(m_browseKey, 5, 2);
    column->addLayout(grid);

    auto* disclosureRow = new QHBoxLayout;
    m_disclosure->setCheckable(true);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setAutoRaise(true);
    auto* caption = new QLabel(QStringLiteral("SSH Tunnel / Jump Host"), this);
    QFont small = caption->font();
    small.setPointSize(small.pointSize() - 1);
    caption->setFont(small);
    QPalette secondary = caption->palette();
    secondary.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    caption->setPalette(secondary);
    disclosureRow->addWidget(m_disclosure);
    disclosureRow->addWidget(caption);
    disclosureRow->addStretch();
    column->addLayout(disclosureRow);
    column->addWidget(buildJumpHostContainer());

    column->addWidget(m_form->saveCredentialsCheckbox());
    column->addWidget(m_extras);
    column->addWidget(m_form->statusRow());
    column->addStretch();
    column->addWidget(m_form->buttonRow());
    // Not resizable: the window takes what its rows need, so opening the
    // jump-host rows moves its bottom edge and nothing else.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The window cannot be resized by hand, so this minimum sets how narrow the whole dialog can
    // get.
    m_form->savedRow()->setMinimumWidth(410);
}

// Builds the rows that the disclosure button opens. The fields were created as children of the
// dialog; adding them to this grid moves them into the container, so hiding the container hides
// them together.
QWidget* SFTPConnectionDialog::buildJumpHostContainer()
{
    m_jumpContainer = new QWidget(this);
    auto* grid = new QGridLayout(m_jumpContainer);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setVerticalSpacing(12);
    m_jumpHost->setToolTip(
        QStringLiteral("One jump host, or several separated by commas (user@host:port each). "
                       "Per-hop keys come from ~/.ssh/config."));
    grid->addWidget(formLabel(QStringLiteral("Jump Host:"), m_jumpContainer), 0, 0);
    grid->addWidget(m_jumpHost, 0, 1, 1, 2);
    grid->addWidget(formLabel(QStringLiteral("Jump Port:"), m_jumpContainer), 1, 0);
    grid->addWidget(m_jumpPort, 1, 1, Qt::AlignLeft);
    grid->addWidget(formLabel(QStringLiteral("Jump User:"), m_jumpContainer), 2, 0);
    grid->addWidget(m_jumpUsername, 2, 1, 1, 2);
    grid->addWidget(formLabel(QStringLiteral("Jump Key:"), m_jumpContainer), 3, 0);
    grid->addWidget(m_jumpKey, 3, 1);
    grid->addWidget(m_browseJumpKey, 3, 2);
    m_jumpContainer->setFixedHeight(jumpHostHeight);
    // Starts hidden to match m_isJumpHostExpanded, which starts false. If the two disagreed,
    // setJumpHostExpanded would return early and leave the rows in the wrong state.
    m_jumpContainer->hide();
    return m_jumpContainer;
}

// Several of these slots start coroutines. The lambdas drop the returned task, which does not
// cancel it: the work resumes from the event loop after the click has been handled.
void SFTPConnectionDialog::connectActions()
{
    connect(m_form, &ConnectionDialogForm::entryChosen, this,
            [this](int index) { savedConnectionSelected(index); });
    connect(m_form->deleteButton(), &QPushButton::clicked, this, [this] { deleteSelectedConnection(); });
    connect(m_browseKey, &QPushButton::clicked, this,
            [this] { browseForKey(m_privateKey, QStringLiteral("Select your SSH private key")); });
    connect(m_browseJumpKey, &QPushButton::clicked, this,
            [this] { browseForKey(m_jumpKey, QStringLiteral("Select your jump host SSH private key")); });
    // Uses clicked, not toggled, because setJumpHostExpanded itself calls setChecked; clicked
    // reports the user's action and stays silent for that call.
    connect(m_disclosure, &QToolButton::clicked, this, [this](bool on) { setJumpHostExpanded(on); });
    connect(m_form->testButton(), &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_form->connectButton(), &QPushButton::clicked, this, [this] { connectToServer(); });
    connect(m_form->cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
}

// --- showing ---

void SFTPConnectionDialog::prefill(const QString& host, int port, const std::optional<QString>& username,
                                   const std::optional<QString>& initialPath)
{
    // Overwrites the host and port, but a missing user name or path leaves the text already in
    // that field alone.
    m_host->setText(host);
    m_port->setText(QString::number(port));
    if (username)
        m_username->setText(*username);
    if (initialPath)
        m_initialPath->setText(*initialPath);
    (username ? m_password : m_username)->setFocus();
}

void SFTPConnectionDialog::showAsSheet(QWidget* parent)
{
    // The flags are passed along because setParent without them would clear the window flags and
    // embed the dialog in its parent as a plain child widget.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(Qt::WindowModal);
    // Not awaited: the sheet opens at once and the list is filled when the read finishes.
    reloadSavedConnections();
    open();
}

QCoro::Task<> SFTPConnectionDialog::reloadSavedConnections()
{
    // The dialog can be destroyed while the read is under way. The QPointer then turns null and
    // the coroutine ends without touching a member.
    QPointer<SFTPConnectionDialog> self(this);
    auto reading = m_session->loadSaved();
    ConnectionSession::Saved saved = co_await reading;
    if (!self)
        co_return;
    // Kept besides the menu because connectToServer passes these records to the save step.
    m_savedCredentials = saved.credentials;
    m_extras->setGroupNames(saved.groupNames);
    m_form->setMenu(SavedConnectionMenu(m_savedCredentials, std::move(saved.configHosts)));
    // The menu is new, so an earlier choice no longer counts; a save after this starts without a
    // selected record.
    m_selectedCredentialId.reset();
}

// --- the list ---

QCoro::Task<> SFTPConnectionDialog::savedConnectionSelected(int index)
{
    // An index outside the menu, such as -1 for no choice, is ignored. The remaining entries split
    // by kind: a new connection empties the form, a configuration host fills it from the menu
    // itself, and a saved connection has to be read through the session first.
    const SavedConnectionMenu& menu = m_form->menu();
    if (index < 0 || index >= menu.entries.size())
        co_return;
    const SavedConnectionMenu::Entry entry = menu.entries[index];
    using Kind = SavedConnectionMenu::Entry::Kind;
    if (entry.kind == Kind::newConnection) {
        clearFields();
        m_selectedCredentialId.reset();
        m_form->deleteButton()->setEnabled(false);
        m_form->saveCredentialsCheckbox()->setChecked(true);
        co_return;
    }
    if (entry.kind == Kind::configHost) {
        fillFromSSHConfig(menu.configHosts[entry.hostIndex]);
        co_return;
    }
    // Entries of other kinds do nothing when chosen, and neither does a saved one when there is no
    // connection store.
    if (entry.kind != Kind::savedConnection || !m_services.connections)
        co_return;

    QPointer<SFTPConnectionDialog> self(this);
    const QUuid id = entry.id;
    auto loading = m_session->loadConnection(id);
    const std::optional<StoredCredential> record = co_await loading;
    // A record that could not be loaded leaves the fields and the selection as they were.
    if (!self || !record)
        co_return;
    // Missing optional values are written as empty text, so nothing from the previously shown
    // connection stays behind in a field.
    m_nickname->setText(record->nickname.value_or(QString()));
    m_host->setText(record->host);
    m_port->setText(QString::number(record->port));
    m_username->setText(record->username);
    m_password->setText(record->password.value_or(QString()));
    m_privateKey->setText(record->privateKeyPath.value_or(QString()));
    m_initialPath->setText(record->initialPath.value_or(QString()));
    m_extras->load(record);
    m_jumpHost->setText(record->jumpHost.value_or(QString()));
    m_jumpPort->setText(portText(record->jumpPort));
    m_jumpUsername->setText(record->jumpUsername.value_or(QString()));
    m_jumpKey->setText(record->jumpKeyPath.value_or(QString()));
    // The rows open only for a record with a jump host; both a missing and an empty one close
    // them.
    setJumpHostExpanded(record->jumpHost && !record->jumpHost->isEmpty());
    // Set after the fields are filled, so from here on deleting and saving refer to the record on
    // screen.
    m_selectedCredentialId = id;
    m_form->deleteButton()->setEnabled(true);
    m_form->saveCredentialsCheckbox()->setChecked(true);
    Q_EMIT savedConnectionLoaded();
}

// Returns the fields to their starting state, with both ports at 22 rather than empty. The
// selected id and the delete button are left to the caller.
void SFTPConnectionDialog::clearFields()
{
    for (QLineEdit* edit : {m_nickname, m_host, m_username, m_password, m_privateKey, m_initialPath,
                            m_jumpHost, m_jumpUsername, m_jumpKey})
        edit->clear();
    m_port->setText(QStringLiteral("22"));
    m_jumpPort->setText(QStringLiteral("22"));
    m_extras->load(std::nullopt);
    setJumpHostExpanded(false);
}

// Clears first, so a password, path or jump host from an earlier choice does not carry over. The
// alias becomes both nickname and host, and the login name of the account stands in for a missing
// user. Saving is switched off, unlike for the other choices, so such a host is stored only if the
// user ticks the box.
void SFTPConnectionDialog::fillFromSSHConfig(const SSHConfigHost& host)
{
    clearFields();
    m_nickname->setText(host.alias);
    m_host->setText(host.alias);
    m_port->setText(portText(host.port));
    m_username->setText(host.user.value_or(accountLoginName()));
    m_privateKey->setText(host.identityFile.value_or(QString()));
    setJumpHostExpanded(false);
    m_selectedCredentialId.reset();
    m_form->deleteButton()->setEnabled(false);
    m_form->saveCredentialsCheckbox()->setChecked(false);
}

QCoro::Task<> SFTPConnectionDialog::deleteSelectedConnection()
{
    if (!m_selectedCredentialId || !m_services.connections)
        co_return;
    QPointer<SFTPConnectionDialog> self(this);
    const AlertAnswer answer
        = co_await m_services.prompter()->ask(ConnectionAlerts::deleteSavedConnection(this));
    // The selection is tested a second time because a reload that finishes while the question is
    // open resets it, and the optional is dereferenced next.
    if (!self || answer.response != Alert::firstButtonResponse || !m_selectedCredentialId)
        co_return;
    auto deleting = m_session->remove(*m_selectedCredentialId);
    const std::optional<QString> failure = co_await deleting;
    if (!self)
        co_return;
    if (failure) {
        m_form->showError(QStringLiteral("Failed to delete: ") + *failure);
        co_return;
    }
    // Reloading comes first and drops the selected id; the fields are cleared after it, provided
    // the dialog outlived the wait.
    co_await reloadSavedConnections();
    if (self)
        clearFields();
}

// --- the jump host ---

void SFTPConnectionDialog::setJumpHostExpanded(bool expanded)
{
    if (expanded == m_isJumpHostExpanded)
        return;
    m_isJumpHostExpanded = expanded;
    // On a click the button has already switched itself and this changes nothing; when a record is
    // loaded or the form is cleared, it brings the button in line.
    m_disclosure->setChecked(expanded);
    m_disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_jumpContainer->setVisible(expanded);
    // Recomputes the layout now, so the fixed-size window grows or shrinks at once instead of on a
    // later event.
    layout()->activate();
}

// Returns immediately. The chooser deletes itself when closed, and cancelling it leaves the target
// field unchanged.
void SFTPConnectionDialog::browseForKey(QLineEdit* target, const QString& message)
{
    auto* chooser = new QFileDialog(this, message, AppPaths::homeDir() + QStringLiteral("/.ssh"));
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QFileDialog::fileSelected, target, &QLineEdit::setText);
    chooser->open();
}

// --- test and connect ---

SFTPFormFields SFTPConnectionDialog::fields() const
{
    // Copies plain text out of the widgets, ports included. The jump-host values are read even
    // while their rows are closed, so folding the rows away does not drop a jump host.
    SFTPFormFields fields;
    fields.nickname = m_nickname->text();
    fields.host = m_host->text();
    fields.port = m_port->text();
    fields.username = m_username->text();
    fields.password = m_password->text();
    fields.privateKey = m_privateKey->text();
    fields.initialPath = m_initialPath->text();
    fields.jumpHost = m_jumpHost->text();
    fields.jumpPort = m_jumpPort->text();
    fields.jumpUsername = m_jumpUsername->text();
    fields.jumpKey = m_jumpKey->text();
    return fields;
}

QCoro::Task<> SFTPConnectionDialog::testConnection()
{
    // Bad input ends here, before the controls are disabled, so the user can correct it straight
    // away.
    const SFTPConnectionForm::Built built = SFTPConnectionForm::buildConfig(fields());
    if (!built.config) {
        m_form->showError(built.error);
        co_return;
    }
    QPointer<SFTPConnectionDialog> self(this);
    setConnecting(true);
    m_form->showProgress(QStringLiteral("Testing connection..."), true);
    auto testing = m_session->testConnection(m_services.makeSFTPProvider(*built.config), built.config->host);
    const std::optional<ConnectionSession::Failure> failure = co_await testing;
    if (!self)
        co_return;
    setConnecting(false);
    if (failure)
        m_form->showError(QStringLiteral("Test failed: ") + failure->message);
    else
        m_form->showSuccess(QStringLiteral("Connection successful!"));
}

QCoro::Task<> SFTPConnectionDialog::connectToServer()
{
    // One snapshot serves both the config and the saved record, so the two describe the same
    // server.
    const SFTPFormFields typed = fields();
    const SFTPConnectionForm::Built built = SFTPConnectionForm::buildConfig(typed);
    if (!built.config) {
        m_form->showError(built.error);
        co_return;
    }
    QPointer<SFTPConnectionDialog> self(this);
    setConnecting(true);
    m_form->showProgress(QStringLiteral("Connecting..."), false);
    const std::shared_ptr<SFTPProvider> provider = m_services.makeSFTPProvider(*built.config);
    auto connecting = m_session->connectProvider(provider, built.config->host);
    const std::optional<ConnectionSession::Failure> failure = co_await connecting;
    if (!self)
        co_return;
    if (failure) {
        setConnecting(false);
        m_form->showError(failure->alertText());
        co_return;
    }

    SFTPConnectionForm::SaveRequest request;
    request.fields = typed;
    // Read again because the nickname field stays enabled while connecting, and a name typed
    // meanwhile should be the one saved. The extras are read at this point for the same reason.
    request.fields.nickname = m_nickname->text();
    request.selectedId = m_selectedCredentialId;
    request.savedCredentials = m_savedCredentials;
    request.extras = m_extras->extras();
    request.persist = m_form->saveCredentialsCheckbox()->isChecked();
    // Runs even when the check box is off, since it also builds the record that onConnect
    // receives. The request is captured by value, so the work needs no widget and does not depend
    // on the dialog's members.
    auto saving = m_session->save<SFTPConnectionForm::SaveOutcome>(
        [request](KeychainConnectionStore* store) { return SFTPConnectionForm::save(request, store); });
    const SFTPConnectionForm::SaveOutcome outcome = co_await saving;
    if (!self)
        co_return;
    // Unlocks the controls before closing, so the dialog is usable if it is shown again.
    setConnecting(false);

    // The owner may let go of this dialog once it has the connection.
    UserPrompter* prompter = m_services.prompter();
    QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Copied because the callback may destroy the dialog, and with it m_onConnect, while it is
    // still running. From here the code works on locals; the QPointer to the owner window becomes
    // null if that window goes too.
    const OnConnect onConnect = m_onConnect;
    accept();
    if (onConnect)
        onConnect(provider, outcome.record);
    // A failed save does not undo the connection. The provider has been handed on already, and the
    // alert appears over the owner window because the dialog is closed.
    if (!outcome.failure.isEmpty() && prompter)
        co_await prompter->ask(
            ConnectionAlerts::saveFailed(outcome.record.displayString(), outcome.failure, owner.data()));
}

void SFTPConnectionDialog::setConnecting(bool busy)
{
    m_form->savedConnectionsPopup()->setEnabled(!busy);
    // The delete button comes back only if a saved connection is selected, not merely because the
    // work has ended.
    m_form->deleteButton()->setEnabled(!busy && m_selectedCredentialId.has_value());
    // The element type is spelled out because the controls are of different widget classes and it
    // could not be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_host, m_port, m_username, m_password, m_privateKey, m_initialPath, m_browseKey, m_jumpHost,
             m_jumpPort, m_jumpUsername, m_jumpKey, m_browseJumpKey, m_disclosure,
             m_form->saveCredentialsCheckbox(), m_form->testButton(), m_form->connectButton()})
        control->setEnabled(!busy);
    m_form->setBusy(busy);
}
