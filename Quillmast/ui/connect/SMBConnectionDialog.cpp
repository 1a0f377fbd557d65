/*
 * Supplies the SMB fields and their meaning to SavedConnectionDialog. Records come in through
 * fillFields and showFields, and prepareAttempt turns the fields back into a config, a provider
 * and a save step. The guest box governs domain, user name and password, so their enabled state is
 * worked out here from that box.
 */
#include "Quillmast/ui/connect/SMBConnectionDialog.h"

#include "TessalCore/mount/SMBProvider.h"

#include <QCheckBox>
#include <QLineEdit>

SMBConnectionDialog::SMBConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : SavedConnectionDialog(
        {QStringLiteral("Connect to SMB Share"), QSize(450, 410), StoredCredential::CredentialType::smb},
        std::move(services), parent)
    , m_server(makeField(QStringLiteral("192.168.1.100 or server.local"), this))
    , m_share(makeField(QStringLiteral("SharedFolder"), this))
    , m_domain(makeField(QStringLiteral("WORKGROUP (optional)"), this))
    , m_username(makeField(QStringLiteral("username"), this))
    , m_password(makeField(QStringLiteral("password"), this))
    , m_guest(new QCheckBox(QStringLiteral("Connect as Guest"), this))
{
    m_password->setEchoMode(QLineEdit::Password);
    Layout layout;
    layout.rows = {{QStringLiteral("Server:"), m_server},
                   {QStringLiteral("Share:"), m_share},
                   {QStringLiteral("Domain:"), m_domain},
                   {QStringLiteral("Username:"), m_username},
                   {QStringLiteral("Password:"), m_password}};
    layout.checks = {m_guest};
    build(layout);
    // Listens to clicked, so ticking the box from showFields does not run guestToggled and clear
    // text.
    connect(m_guest, &QCheckBox::clicked, this, &SMBConnectionDialog::guestToggled);
}

SMBConnectionDialog::~SMBConnectionDialog() = default;

// Clearing happens only on the way in: unticking the box enables the three fields again, but they
// stay empty.
void SMBConnectionDialog::guestToggled()
{
    const bool guest = m_guest->isChecked();
    for (QLineEdit* field : {m_domain, m_username, m_password}) {
        field->setEnabled(!guest);
        if (guest)
            field->clear();
    }
}

SavedConnectionDialog::Attempt SMBConnectionDialog::prepareAttempt()
{
    // Starts from the values last shown, so anything in them without a widget here is carried
    // through.
    SMBFormFields fields = m_shown;
    fields.server = m_server->text();
    fields.share = m_share->text();
    fields.domain = m_domain->text();
    fields.username = m_username->text();
    fields.password = m_password->text();
    fields.guest = m_guest->isChecked();
    const SMBConnectionForm::Built built = SMBConnectionForm::buildConfig(fields);
    if (!built.config)
        return {built.error};
    const SMBConnectionConfig config = *built.config;
    Attempt attempt;
    attempt.provider = std::make_shared<SMBProvider>(config);
    attempt.host = config.host;
    attempt.displayName = config.displayURL();
    // Captures the config by value because the function runs after prepareAttempt has returned.
    attempt.save = [config](KeychainConnectionStore* store, const ConnectionExtras& extras) {
        return SMBConnectionForm::save(config, extras, store);
    };
    return attempt;
}

void SMBConnectionDialog::showFields(const SMBFormFields& fields)
{
    m_shown = fields;
    m_server->setText(fields.server);
    m_share->setText(fields.share);
    m_domain->setText(fields.domain);
    m_username->setText(fields.username);
    m_password->setText(fields.password);
    m_guest->setChecked(fields.guest);
    for (QLineEdit* field : {m_domain, m_username, m_password})
        field->setEnabled(!fields.guest);
}

// Also replaces m_shown, so nothing from an earlier record reaches the next attempt.
void SMBConnectionDialog::resetFields()
{
    showFields({});
}

void SMBConnectionDialog::fillFields(const StoredCredential& record)
{
    showFields(SMBConnectionForm::fieldsOf(record));
}

// Domain, user name and password are left out because they also depend on the guest box;
// connectingChanged handles them.
QList<QWidget*> SMBConnectionDialog::inputControls() const
{
    return {m_server, m_share, m_guest};
}

void SMBConnectionDialog::connectingChanged(bool busy)
{
    // With guest ticked the three fields stay disabled even when busy is false.
    for (QLineEdit* field : {m_domain, m_username, m_password})
        field->setEnabled(!busy && !m_guest->isChecked());
}
