#include "Quillmast/ui/connect/NFSConnectionDialog.h"

#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "TessalCore/mount/NFSProvider.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

constexpr int kLabelWidth = 90;

}  // namespace

NFSConnectionDialog::NFSConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : SavedConnectionDialog({QStringLiteral("Connect to NFS Export"), QSize(450, 340),
                             StoredCredential::CredentialType::nfs, QStringLiteral("Connecting..."), true,
                             false, kLabelWidth},
                            std::move(services), parent)
    , m_server(makeField(QStringLiteral("192.168.1.100 or nfs-server.local"), this))
    , m_exportPath(makeField(QStringLiteral("/exports/data"), this))
    , m_readOnly(new QCheckBox(QStringLiteral("Mount read-only"), this))
{
    form().saveCredentialsCheckbox()->setText(QStringLiteral("Save to Favorites"));
    Layout layout;
    layout.rows = {{QStringLiteral("Server:"), m_server}, {QStringLiteral("Export Path:"), m_exportPath}};
    layout.checks = {m_readOnly};
    build(layout);
}

NFSConnectionDialog::~NFSConnectionDialog() = default;

SavedConnectionDialog::Attempt NFSConnectionDialog::prepareAttempt()
{
    NFSFormFields fields = m_shown;
    fields.server = m_server->text();
    fields.exportPath = m_exportPath->text();
    fields.readOnly = m_readOnly->isChecked();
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
    m_shown = fields;
    m_server->setText(fields.server);
    m_exportPath->setText(fields.exportPath);
    m_readOnly->setChecked(fields.readOnly);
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
    return {m_server, m_exportPath, m_readOnly};
}
