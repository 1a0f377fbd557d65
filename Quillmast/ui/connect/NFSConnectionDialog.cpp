#include "Quillmast/ui/connect/NFSConnectionDialog.h"

#include "Quillmast/model/connect/NFSConnectionForm.h"
#include "Quillmast/ui/connect/AdvancedOptionsDisclosure.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/mount/NFSProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kLabelWidth = 90;

// A field with its unit after it.
QWidget* withUnit(QLineEdit* field, const QString& unit, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    field->setParent(row);
    field->setFixedWidth(70);
    layout->addWidget(field);
    auto* label = new QLabel(unit, row);
    QFont small = label->font();
    // Two points below the system font, as 11 is below 13 where the sizes come from.
    small.setPointSizeF(small.pointSizeF() * 11 / 13);
    label->setFont(small);
    QPalette secondary = label->palette();
    secondary.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    label->setPalette(secondary);
    layout->addWidget(label);
    layout->addStretch();
    return row;
}

}  // namespace

NFSConnectionDialog::NFSConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : SavedConnectionDialog({QStringLiteral("Connect to NFS Export"), QSize(450, 340),
                             StoredCredential::CredentialType::nfs, QStringLiteral("Connecting..."), true,
                             false, kLabelWidth},
                            std::move(services), parent)
    , m_server(makeField(QStringLiteral("192.168.1.100 or nfs-server.local"), this))
    , m_exportPath(makeField(QStringLiteral("/exports/data"), this))
    , m_version(new QComboBox(this))
    , m_readOnly(new QCheckBox(QStringLiteral("Mount read-only"), this))
    , m_advanced(new AdvancedOptionsDisclosure(*this, advancedHeight, kLabelWidth + 4))
    , m_softMount(new QCheckBox(QStringLiteral("Soft mount (prevent hangs)"), m_advanced->container()))
    , m_interruptible(new QCheckBox(QStringLiteral("Interruptible"), m_advanced->container()))
    , m_protocol(new QComboBox(m_advanced->container()))
    , m_timeout(makeField(QStringLiteral("default"), m_advanced->container()))
    , m_deadTimeout(makeField(QStringLiteral("default"), m_advanced->container()))
    , m_additionalOptions(
          makeField(QStringLiteral("e.g., resvport,nolocks,actimeo=0"), m_advanced->container()))
{
    m_version->addItems({QStringLiteral("Auto"), QStringLiteral("NFSv3"), QStringLiteral("NFSv4")});
    m_version->setFixedWidth(100);
    m_protocol->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
    m_protocol->setFixedWidth(80);
    form().saveCredentialsCheckbox()->setText(QStringLiteral("Save to Favorites"));
    makeAdvancedBlock();
    Layout layout;
    layout.rows = {{QStringLiteral("Server:"), m_server},
                   {QStringLiteral("Export Path:"), m_exportPath},
                   {QStringLiteral("NFS Version:"), m_version}};
    layout.checks = {m_readOnly};
    layout.block = m_advanced->header();
    layout.blockBody = m_advanced->container();
    layout.saveBelowBlocks = true;
    build(layout);
}

NFSConnectionDialog::~NFSConnectionDialog() = default;

void NFSConnectionDialog::makeAdvancedBlock()
{
    QWidget* block = m_advanced->container();
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(m_softMount, 0, 1);
    grid->addWidget(m_interruptible, 1, 1);
    grid->addWidget(makeLabel(QStringLiteral("Protocol:"), block), 2, 0);
    grid->addWidget(m_protocol, 2, 1, Qt::AlignLeft);
    grid->addWidget(makeLabel(QStringLiteral("Timeout:"), block), 3, 0);
    grid->addWidget(withUnit(m_timeout, QStringLiteral("(deciseconds)"), block), 3, 1);
    grid->addWidget(makeLabel(QStringLiteral("Dead timeout:"), block), 4, 0);
    grid->addWidget(withUnit(m_deadTimeout, QStringLiteral("(seconds)"), block), 4, 1);
    grid->addWidget(makeLabel(QStringLiteral("Options:"), block), 5, 0);
    grid->addWidget(m_additionalOptions, 5, 1);
    grid->setRowStretch(6, 1);
}

SavedConnectionDialog::Attempt NFSConnectionDialog::prepareAttempt()
{
    NFSFormFields fields;
    fields.server = m_server->text();
    fields.exportPath = m_exportPath->text();
    fields.versionIndex = m_version->currentIndex();
    fields.readOnly = m_readOnly->isChecked();
    fields.softMount = m_softMount->isChecked();
    fields.interruptible = m_interruptible->isChecked();
    fields.protocolIndex = m_protocol->currentIndex();
    fields.timeout = m_timeout->text();
    fields.deadTimeout = m_deadTimeout->text();
    fields.additionalOptions = m_additionalOptions->text();
    const NFSConnectionForm::Built built = NFSConnectionForm::buildConfig(fields);
    if (!built.config)
        return {built.error};
    const NFSConnectionConfig config = *built.config;
    Attempt attempt;
    attempt.provider = std::make_shared<NFSProvider>(config);
    attempt.host = config.host;
    attempt.displayName = config.displayURL();
    attempt.save = [config](KeychainConnectionStore* store, const ConnectionExtras& extras) {
        return NFSConnectionForm::save(config, extras, store);
    };
    return attempt;
}

void NFSConnectionDialog::showFields(const NFSFormFields& fields)
{
    m_server->setText(fields.server);
    m_exportPath->setText(fields.exportPath);
    m_version->setCurrentIndex(fields.versionIndex);
    m_readOnly->setChecked(fields.readOnly);
    m_softMount->setChecked(fields.softMount);
    m_interruptible->setChecked(fields.interruptible);
    m_protocol->setCurrentIndex(fields.protocolIndex);
    m_timeout->setText(fields.timeout);
    m_deadTimeout->setText(fields.deadTimeout);
    m_additionalOptions->setText(fields.additionalOptions);
}

void NFSConnectionDialog::clearForm()
{
    showFields({});
}

void NFSConnectionDialog::resetFields()
{
    clearForm();
}

void NFSConnectionDialog::fillFields(const StoredCredential& record)
{
    showFields(NFSConnectionForm::fieldsOf(record));
}

QList<QWidget*> NFSConnectionDialog::inputControls() const
{
    return {m_server,        m_exportPath, m_version, m_readOnly,    m_softMount,
            m_interruptible, m_protocol,   m_timeout, m_deadTimeout, m_additionalOptions};
}
