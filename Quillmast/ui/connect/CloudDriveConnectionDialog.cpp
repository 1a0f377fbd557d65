/*
 * Connects to a cloud drive either through a local sync folder or with an account and token. The
 * constructor looks for the folder and lets the result decide which mode starts selected.
 * connectToDrive() builds a provider for the chosen mode, locks the controls, waits for
 * ConnectionSession and then either shows the failure or closes and calls the stored callback. It
 * is a coroutine, so the dialog may be destroyed while it waits; code after the wait must check
 * for that before it touches a member.
 */
#include "Quillmast/ui/connect/CloudDriveConnectionDialog.h"

#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/SingleLineTextFields.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kLabelWidth = 100;

// Uses the caller's factory when one is set, otherwise builds the provider directly. Both types
// are deduced from the std::function, so a call names only the factory and the config.
template <typename Provider, typename Config>
std::shared_ptr<Provider> made(const std::function<std::shared_ptr<Provider>(const Config&)>& make,
                               const Config& config)
{
    return make ? make(config) : std::make_shared<Provider>(config);
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(kLabelWidth);
    return label;
}

}  // namespace

// Members are initialised in the order the class declares them. m_folderLine reads m_detected and
// m_form reads m_services, so those two have to stay declared first.
CloudDriveConnectionDialog::CloudDriveConnectionDialog(CloudDriveKind kind, ConnectionDialogServices services,
                                                       QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_services(std::move(services))
    , m_detected(CloudDriveConnectionForm::detect(kind))
    , m_heading(new QLabel(CloudDriveConnectionForm::texts(kind).title, this))
    , m_folderLine(new QLabel(CloudDriveConnectionForm::folderLine(kind, m_detected), this))
    , m_useCloudStorage(new QRadioButton(CloudDriveConnectionForm::texts(kind).syncFolderRadio, this))
    , m_useAPI(new QRadioButton(CloudDriveConnectionForm::texts(kind).apiRadio, this))
    , m_account(new QLineEdit(this))
    , m_accessToken(new QLineEdit(this))
    , m_form(new ConnectionDialogForm(*this, m_services.pause, ConnectionDialogForm::Frame::cloudDrive))
{
    setWindowTitle(CloudDriveConnectionForm::texts(kind).title);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    buildLayout();
    SingleLineTextFields::apply(this);
    connect(m_useCloudStorage, &QRadioButton::clicked, this,
            &CloudDriveConnectionDialog::connectionModeChanged);
    connect(m_useAPI, &QRadioButton::clicked, this, &CloudDriveConnectionDialog::connectionModeChanged);
    // The task is dropped here; the coroutine starts at once and runs on without it, so the click
    // returns at the first real wait.
    connect(m_form->connectButton(), &QPushButton::clicked, this, [this] { connectToDrive(); });
    connect(m_form->cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
}

CloudDriveConnectionDialog::~CloudDriveConnectionDialog() = default;

void CloudDriveConnectionDialog::buildLayout()
{
    QFont headingFont = m_heading->font();
    // Scales the system size by 16 to 13: a 13-point font becomes 16 points, 9.75 becomes 12.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 16 / 13);
    headingFont.setWeight(QFont::DemiBold);
    m_heading->setFont(headingFont);

    const bool found = m_detected.has_value();
    QPalette linePalette = m_folderLine->palette();
    linePalette.setColor(QPalette::WindowText,
                         systemColor(found ? SystemColor::systemGreen : SystemColor::systemOrange));
    m_folderLine->setPalette(linePalette);
    m_folderLine->setWordWrap(true);

    // One group: choosing one mode turns the other off.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_useCloudStorage);
    modes->addButton(m_useAPI);
    // Checking a button from code emits toggled, not clicked, so connectionModeChanged() does not
    // run; the two fields get their matching state by hand below.
    m_useCloudStorage->setChecked(found);
    m_useCloudStorage->setEnabled(found);
    m_useAPI->setChecked(!found);

    m_account->setPlaceholderText(CloudDriveConnectionForm::texts(m_kind).accountPlaceholder);
    m_accessToken->setPlaceholderText(QStringLiteral("OAuth access token"));
    m_accessToken->setEchoMode(QLineEdit::Password);
    m_account->setEnabled(!found);
    m_accessToken->setEnabled(!found);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(m_heading, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(m_folderLine);
    column->addSpacing(16);
    column->addWidget(m_useCloudStorage);
    column->addSpacing(8);
    column->addWidget(m_useAPI);
    column->addSpacing(16);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    grid->addWidget(rowLabel(QStringLiteral("Account ID:"), this), 0, 0);
    grid->addWidget(m_account, 0, 1);
    grid->addWidget(rowLabel(QStringLiteral("Access Token:"), this), 1, 0);
    grid->addWidget(m_accessToken, 1, 1);
    column->addLayout(grid);
    column->addSpacing(20);
    column->addWidget(m_form->statusRow());
    // Takes the height left over in the fixed size, keeping the buttons at the bottom.
    column->addStretch();
    column->addWidget(m_form->buttonRow());
    setFixedSize(contentSize);
}

void CloudDriveConnectionDialog::showAsSheet(QWidget* parent)
{
    // setParent() without flags would turn the dialog into a plain child widget, so its window
    // flags are passed along. It also hides the dialog, which open() shows again.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(Qt::WindowModal);
    open();
}

void CloudDriveConnectionDialog::connectionModeChanged()
{
    const bool api = !m_useCloudStorage->isChecked();
    m_account->setEnabled(api);
    m_accessToken->setEnabled(api);
}

// Leaving the busy state restores what the mode allows: the folder button only if a folder was
// found, the fields only in interface mode. Cancel stays enabled throughout.
void CloudDriveConnectionDialog::setConnecting(bool busy)
{
    m_useCloudStorage->setEnabled(!busy && m_detected);
    m_useAPI->setEnabled(!busy);
    m_account->setEnabled(!busy && m_useAPI->isChecked());
    m_accessToken->setEnabled(!busy && m_useAPI->isChecked());
    m_form->connectButton()->setEnabled(!busy);
    m_form->setBusy(busy);
}

CloudDriveConnectionDialog::ProviderRef
CloudDriveConnectionDialog::apiProvider(const CloudDriveConnectionForm::Account& account) const
{
    switch (m_kind) {
    case CloudDriveKind::googleDrive:
        return made(m_services.makeGoogleDriveProvider,
                    GoogleDriveConnectionConfig{account.account, account.accessToken, {}, {}, false});
    case CloudDriveKind::oneDrive:
        return made(m_services.makeOneDriveProvider,
                    OneDriveConnectionConfig{account.account, account.accessToken, {}, {}, false});
    case CloudDriveKind::dropbox:
        return made(m_services.makeDropboxProvider,
                    DropboxConnectionConfig{account.account, account.accessToken, {}, {}, false});
    }
    return nullptr;
}

QCoro::Task<> CloudDriveConnectionDialog::connectToDrive()
{
    ProviderRef provider;
    if (m_useCloudStorage->isChecked()) {
        // The folder is looked for again: it may have gone since the dialog opened.
        provider = CloudDriveConnectionForm::syncFolderProvider(m_kind);
        // Both input errors return before setConnecting(), so the controls were not locked and
        // need no release.
        if (!provider) {
            m_form->showError(CloudDriveConnectionForm::texts(m_kind).syncFolderMissing);
            co_return;
        }
    } else {
        const CloudDriveConnectionForm::Account account
            = CloudDriveConnectionForm::account({m_account->text(), m_accessToken->text()});
        if (!account.error.isEmpty()) {
            m_form->showError(account.error);
            co_return;
        }
        provider = apiProvider(account);
    }
    // A QPointer turns null when the dialog is destroyed, whereas this would dangle after the
    // wait.
    QPointer<CloudDriveConnectionDialog> self(this);
    setConnecting(true);
    m_form->showProgress(QStringLiteral("Connecting..."), false);
    auto connecting = ConnectionSession::connectProvider(provider, provider->displayName());
    const std::optional<ConnectionSession::Failure> failure = co_await connecting;
    if (!self)
        co_return;
    // Unlocked for success and failure alike, so a failed attempt can be corrected and repeated,
    // and a dialog opened again is usable.
    setConnecting(false);
    if (failure) {
        // The provider's message begins with the same words; the line keeps both.
        m_form->showError(QStringLiteral("Connection failed: ") + failure->message);
        co_return;
    }
    // The owner may let go of this dialog once it has the drive.
    const OnConnect onConnect = m_onConnect;
    // From here on only locals are used: provider and onConnect live in the coroutine frame and
    // outlast the dialog if closing it leads to its deletion.
    accept();
    if (onConnect)
        onConnect(provider);
}
