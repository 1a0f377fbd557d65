#include "Quillmast/ui/connect/SMBConnectionDialog.h"

#include "Quillmast/model/connect/SMBConnectionForm.h"
#include "Quillmast/ui/connect/AdvancedOptionsDisclosure.h"
#include "TessalCore/mount/SMBProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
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
    , m_advanced(new AdvancedOptionsDisclosure(*this, advancedHeight, 2))
    , m_softMount(new QCheckBox(QStringLiteral("Soft mount (prevent hangs)"), m_advanced->container()))
    , m_disableCache(new QCheckBox(QStringLiteral("Disable caching"), m_advanced->container()))
    , m_encryption(new QComboBox(m_advanced->container()))
    , m_additionalOptions(makeField(QStringLiteral("e.g., nobrowse,nostreams"), m_advanced->container()))
{
    m_password->setEchoMode(QLineEdit::Password);
    m_encryption->addItems({QStringLiteral("None"), QStringLiteral("Session"), QStringLiteral("Share")});
    m_encryption->setFixedWidth(120);
    makeAdvancedBlock();
    Layout layout;
    layout.rows = {{QStringLiteral("Server:"), m_server},
                   {QStringLiteral("Share:"), m_share},
                   {QStringLiteral("Domain:"), m_domain},
                   {QStringLiteral("Username:"), m_username},
                   {QStringLiteral("Password:"), m_password}};
    layout.checks = {m_guest};
    layout.block = m_advanced->header();
    layout.blockBody = m_advanced->container();
    build(layout);
    connect(m_guest, &QCheckBox::clicked, this, &SMBConnectionDialog::guestToggled);
}

SMBConnectionDialog::~SMBConnectionDialog() = default;

void SMBConnectionDialog::makeAdvancedBlock()
{
    QWidget* block = m_advanced->container();
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(m_softMount, 0, 1);
    grid->addWidget(m_disableCache, 1, 1);
    grid->addWidget(makeLabel(QStringLiteral("Encryption:"), block), 2, 0);
    grid->addWidget(m_encryption, 2, 1, Qt::AlignLeft);
    grid->addWidget(makeLabel(QStringLiteral("Options:"), block), 3, 0);
    grid->addWidget(m_additionalOptions, 3, 1);
    grid->setRowStretch(4, 1);
}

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
    SMBFormFields fields;
    fields.server = m_server->text();
    fields.share = m_share->text();
    fields.domain = m_domain->text();
    fields.username = m_username->text();
    fields.password = m_password->text();
    fields.guest = m_guest->isChecked();
    fields.softMount = m_softMount->isChecked();
    fields.disableCache = m_disableCache->isChecked();
    fields.encryptionIndex = m_encryption->currentIndex();
    fields.additionalOptions = m_additionalOptions->text();
    const SMBConnectionForm::Built built = SMBConnectionForm::buildConfig(fields);
    if (!built.config)
        return {built.error};
    const SMBConnectionConfig config = *built.config;
    Attempt attempt;
    attempt.provider = std::make_shared<SMBProvider>(config);
    attempt.host = config.host;
    attempt.displayName = config.displayURL();
    attempt.save = [config](KeychainConnectionStore* store, const ConnectionExtras& extras) {
        return SMBConnectionForm::save(config, extras, store);
    };
    return attempt;
}

void SMBConnectionDialog::showFields(const SMBFormFields& fields)
{
    m_server->setText(fields.server);
    m_share->setText(fields.share);
    m_domain->setText(fields.domain);
    m_username->setText(fields.username);
    m_password->setText(fields.password);
    m_guest->setChecked(fields.guest);
    for (QLineEdit* field : {m_domain, m_username, m_password})
        field->setEnabled(!fields.guest);
    m_softMount->setChecked(fields.softMount);
    m_disableCache->setChecked(fields.disableCache);
    m_encryption->setCurrentIndex(fields.encryptionIndex);
    m_additionalOptions->setText(fields.additionalOptions);
    m_advanced->setExpanded(SMBConnectionForm::hasAdvancedOptions(fields));
}

void SMBConnectionDialog::resetFields()
{
    showFields({});
}

void SMBConnectionDialog::fillFields(const StoredCredential& record)
{
    showFields(SMBConnectionForm::fieldsOf(record));
}

QList<QWidget*> SMBConnectionDialog::inputControls() const
{
    return {m_server, m_share, m_guest, m_softMount, m_disableCache, m_encryption, m_additionalOptions};
}

void SMBConnectionDialog::connectingChanged(bool busy)
{
    for (QLineEdit* field : {m_domain, m_username, m_password})
        field->setEnabled(!busy && !m_guest->isChecked());
}
