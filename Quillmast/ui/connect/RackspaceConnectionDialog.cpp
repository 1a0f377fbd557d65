#include "Quillmast/ui/connect/RackspaceConnectionDialog.h"

#include "Quillmast/model/connect/RackspaceConnectionForm.h"
#include "TessalCore/rackspace/RackspaceProvider.h"

#include <QComboBox>
#include <QLineEdit>

RackspaceConnectionDialog::RackspaceConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : SavedConnectionDialog({QStringLiteral("Connect to Rackspace Cloud Files"), QSize(450, 380),
                             StoredCredential::CredentialType::rackspace,
                             QStringLiteral("Authenticating...")},
                            std::move(services), parent)
    , m_username(makeField(QStringLiteral("Rackspace username"), this))
    , m_apiKey(makeField(QStringLiteral("API key from account settings"), this))
    , m_region(new QComboBox(this))
    , m_container(makeField(QStringLiteral("container-name"), this))
{
    m_apiKey->setEchoMode(QLineEdit::Password);
    for (const RackspaceConnectionForm::Region& region : RackspaceConnectionForm::regions())
        m_region->addItem(region.title, region.code);
    m_region->setFixedWidth(150);
    build({{QStringLiteral("Username:"), m_username},
           {QStringLiteral("API Key:"), m_apiKey},
           {QStringLiteral("Region:"), m_region},
           {QStringLiteral("Container:"), m_container}});
}

SavedConnectionDialog::Attempt RackspaceConnectionDialog::prepareAttempt()
{
    RackspaceFormFields fields;
    fields.username = m_username->text();
    fields.apiKey = m_apiKey->text();
    fields.region = m_region->currentIndex();
    fields.container = m_container->text();
    const RackspaceConnectionForm::Built built = RackspaceConnectionForm::buildConfig(fields);
    if (!built.config)
        return {built.error};
    const RackspaceConnectionConfig config = *built.config;
    Attempt attempt;
    attempt.provider = services().providerMakers.make<RackspaceProvider>(config);
    attempt.host = config.displayURL();
    attempt.displayName = config.displayURL();
    attempt.save = [config](KeychainConnectionStore* store, const ConnectionExtras& extras) {
        return RackspaceConnectionForm::save(config, extras, store);
    };
    return attempt;
}

void RackspaceConnectionDialog::resetFields()
{
    for (QLineEdit* edit : {m_username, m_apiKey, m_container})
        edit->clear();
    m_region->setCurrentIndex(0);
}

void RackspaceConnectionDialog::fillFields(const StoredCredential& record)
{
    m_username->setText(record.username);
    m_apiKey->setText(record.password.value_or(QString()));
    m_region->setCurrentIndex(RackspaceConnectionForm::regionIndex(record.region));
    m_container->setText(record.bucket.value_or(QString()));
}

QList<QWidget*> RackspaceConnectionDialog::inputControls() const
{
    return {m_username, m_apiKey, m_region, m_container};
}
