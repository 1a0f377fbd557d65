#include "Quillmast/ui/connect/FTPConnectionDialog.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/connect/ConnectionAlerts.h"
#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/model/connect/FTPConnectionForm.h"
#include "Quillmast/ui/connect/AccessibleValueTextField.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "Quillmast/ui/connect/SingleLineTextFields.h"
#include "TessalCore/ftp/FTPFilenameEncoding.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kLabelWidth = 125;
// The extras block lines up with the form's own fields.
constexpr int kExtrasLabelWidth = 122;

QLineEdit* field(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

}  // namespace

FTPConnectionDialog::FTPConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_session(
          new ConnectionSession(StoredCredential::CredentialType::ftp, m_services.sessionServices(), this))
    , m_savedConnections(new QComboBox(this))
    , m_host(field(QStringLiteral("ftp.example.com"), this))
    , m_port(new AccessibleValueTextField(this))
    , m_anonymous(new QCheckBox(QStringLiteral("Anonymous login"), this))
    , m_username(field(QStringLiteral("username"), this))
    , m_password(field(QStringLiteral("password"), this))
    , m_useTLS(new QCheckBox(QStringLiteral("Use TLS/SSL (FTPS)"), this))
    , m_initialPath(field(QStringLiteral("/public_html (optional)"), this))
    , m_encoding(new QComboBox(this))
    , m_save(new QCheckBox(QStringLiteral("Save connection to Keychain"), this))
    , m_extras(new ConnectionExtrasView(kExtrasLabelWidth, this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_connect(new QPushButton(QStringLiteral("Connect"), this))
{
    if (!m_services.makeFTPProvider) {
        UserDefaults* defaults = m_services.defaults();
        m_services.makeFTPProvider = [defaults](const FTPConnectionConfig& config) {
            return std::make_shared<FTPProvider>(config, QStringLiteral("/"), FTPCurlTools{}, defaults);
        };
    }
    setWindowTitle(QStringLiteral("Connect to FTP Server"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_port->setText(QStringLiteral("21"));
    m_password->setEchoMode(QLineEdit::Password);
    for (FTPFilenameEncoding encoding : FTPFilenameEncodings::allCases())
        m_encoding->addItem(FTPFilenameEncodings::displayName(encoding),
                            FTPFilenameEncodings::toRaw(encoding));
    m_encoding->setToolTip(QStringLiteral("Use this when names from an older server show up garbled."));
    m_savedConnections->addItem(QStringLiteral("New Connection..."));
    buildControls();
    SingleLineTextFields::apply(this);

    connect(m_savedConnections, &QComboBox::activated, this,
            [this](int index) { savedConnectionSelected(index); });
    connect(m_anonymous, &QCheckBox::toggled, this, [this] { updateFieldsForAnonymous(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_connect, &QPushButton::clicked, this, [this] { connectAction(); });
}

FTPConnectionDialog::~FTPConnectionDialog() = default;

void FTPConnectionDialog::buildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 15);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    int row = 0;
    const auto addRow = [&](const char* title, QWidget* control) {
        if (title) {
            auto* label = new QLabel(QString::fromUtf8(title), this);
            label->setFixedWidth(kLabelWidth);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(control, row++, 1, control == m_port ? Qt::AlignLeft : Qt::Alignment());
    };
    addRow("Saved Connections:", m_savedConnections);
    addRow("Host:", m_host);
    addRow("Port:", m_port);
    addRow(nullptr, m_anonymous);
    addRow("Username:", m_username);
    addRow("Password:", m_password);
    addRow(nullptr, m_useTLS);
    addRow("Initial path:", m_initialPath);
    addRow("Filename encoding:", m_encoding);
    addRow(nullptr, m_save);
    m_port->setFixedWidth(80);
    m_host->setMinimumWidth(230);
    column->addLayout(grid);
    column->addWidget(m_extras);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_connect);
    m_cancel->setFixedWidth(80);
    m_connect->setFixedWidth(90);
    // Return connects wherever the focus is; Escape is the dialog's own cancel.
    m_connect->setDefault(true);
    m_cancel->setAutoDefault(false);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// --- showing ---

void FTPConnectionDialog::prefill(const QString& host, int port, const std::optional<QString>& username,
                                  bool useTLS, const std::optional<QString>& initialPath)
{
    m_host->setText(host);
    m_port->setText(QString::number(port));
    if (username) {
        m_anonymous->setChecked(false);
        updateFieldsForAnonymous();
        m_username->setText(*username);
    }
    m_useTLS->setChecked(useTLS);
    if (initialPath)
        m_initialPath->setText(*initialPath);
    (username ? m_password : m_username)->setFocus();
}

void FTPConnectionDialog::showAsSheet(QWidget* parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(Qt::WindowModal);
    reloadSavedConnections();
    open();
}

QCoro::Task<> FTPConnectionDialog::reloadSavedConnections()
{
    QPointer<FTPConnectionDialog> self(this);
    auto reading = m_session->loadSaved();
    const ConnectionSession::Saved saved = co_await reading;
    if (!self)
        co_return;
    m_extras->setGroupNames(saved.groupNames);
    while (m_savedConnections->count() > 1)
        m_savedConnections->removeItem(1);
    for (const StoredCredential& credential : saved.credentials)
        m_savedConnections->addItem(credential.name, credential.id);
    m_savedConnections->setCurrentIndex(0);
}

// --- the form ---

QCoro::Task<> FTPConnectionDialog::savedConnectionSelected(int index)
{
    const QVariant id = index > 0 ? m_savedConnections->itemData(index) : QVariant();
    if (!id.canConvert<QUuid>() || !m_services.connections) {
        resetFields();
        co_return;
    }
    QPointer<FTPConnectionDialog> self(this);
    // Loading stamps the record as just used.
    auto loading = m_session->loadConnection(id.toUuid());
    const std::optional<StoredCredential> record = co_await loading;
    if (!self)
        co_return;
    if (!record) {
        resetFields();
        co_return;
    }
    m_host->setText(record->host);
    m_port->setText(QString::number(record->port));
    m_username->setText(record->username);
    m_password->setText(record->password.value_or(QString()));
    const UserDefaults& defaults = m_services.defaults() ? *m_services.defaults() : UserDefaults::standard();
    selectEncoding(FTPFilenameEncodings::forHost(defaults, record->host));
    m_useTLS->setChecked(record->privateKeyPath == QLatin1String("tls"));
    m_initialPath->setText(record->initialPath.value_or(QString()));
    m_extras->load(record);
    m_anonymous->setChecked(record->username == FTPConnectionForm::anonymousUser);
    updateFieldsForAnonymous();
    Q_EMIT savedConnectionLoaded();
}

void FTPConnectionDialog::resetFields()
{
    for (QLineEdit* edit : {m_host, m_username, m_password, m_initialPath})
        edit->clear();
    m_port->setText(QStringLiteral("21"));
    m_anonymous->setChecked(false);
    m_useTLS->setChecked(false);
    selectEncoding(FTPFilenameEncoding::utf8);
    m_extras->load(std::nullopt);
    updateFieldsForAnonymous();
}

void FTPConnectionDialog::selectEncoding(FTPFilenameEncoding encoding)
{
    const int index = m_encoding->findData(FTPFilenameEncodings::toRaw(encoding));
    if (index >= 0)
        m_encoding->setCurrentIndex(index);
}

void FTPConnectionDialog::updateFieldsForAnonymous()
{
    const bool anonymous = m_anonymous->isChecked();
    m_username->setEnabled(!anonymous);
    m_password->setEnabled(!anonymous);
    if (anonymous) {
        m_username->setText(FTPConnectionForm::anonymousUser);
        m_password->clear();
    } else if (m_username->text() == FTPConnectionForm::anonymousUser) {
        m_username->clear();
    }
}

// --- connecting ---

void FTPConnectionDialog::rejectField(QLineEdit* rejected)
{
    QApplication::beep();
    rejected->setFocus();
    // After the focus change, which would place the cursor itself.
    if (rejected == m_port)
        QTimer::singleShot(0, m_port, [port = m_port] { port->selectAll(); });
}

QCoro::Task<> FTPConnectionDialog::connectAction()
{
    FTPFormFields fields;
    fields.host = m_host->text();
    fields.port = m_port->text();
    fields.anonymous = m_anonymous->isChecked();
    fields.username = m_username->text();
    fields.password = m_password->text();
    fields.useTLS = m_useTLS->isChecked();
    fields.initialPath = m_initialPath->text();
    const FTPConnectionForm::Built built = FTPConnectionForm::buildConfig(fields);
    if (!built.config) {
        rejectField(built.rejected == FTPConnectionForm::Field::host ? m_host : m_port);
        co_return;
    }
    // Recorded whatever the outcome: the listing of the next try reads it.
    if (const auto encoding = FTPFilenameEncodings::fromRaw(m_encoding->currentData().toString())) {
        UserDefaults& defaults = m_services.defaults() ? *m_services.defaults() : UserDefaults::standard();
        FTPFilenameEncodings::set(defaults, *encoding, built.config->host);
    }

    QPointer<FTPConnectionDialog> self(this);
    FTPConnectionForm::SaveRequest request;
    request.fields = fields;
    request.extras = m_extras->extras();
    request.persist = m_save->isChecked();
    // Saved before the attempt: a connection that fails now stays saved.
    auto saving = m_session->save<FTPConnectionForm::SaveOutcome>(
        [request](KeychainConnectionStore* store) { return FTPConnectionForm::save(request, store); });
    const FTPConnectionForm::SaveOutcome outcome = co_await saving;
    if (!self)
        co_return;

    const std::shared_ptr<FTPProvider> provider = m_services.makeFTPProvider(*built.config);
    auto connecting = m_session->connectProvider(provider, built.config->host);
    const std::optional<ConnectionSession::Failure> failure = co_await connecting;
    if (!self)
        co_return;
    UserPrompter* prompter = m_services.prompter();
    if (failure) {
        if (prompter)
            co_await prompter->ask(ConnectionAlerts::connectionFailed(failure->message, this));
        co_return;
    }
    // The owner may let go of this dialog once it has the connection.
    QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    const OnConnect onConnect = m_onConnect;
    accept();
    if (onConnect)
        onConnect(provider, outcome.record);
    // Saving failed: the connection works, but the user must know it was not kept.
    if (!outcome.failure.isEmpty() && prompter)
        co_await prompter->ask(
            ConnectionAlerts::saveFailed(built.config->displayURL(), outcome.failure, owner.data()));
}
