/*
 * Supplies the WebDAV rows of the saved-connection dialog and turns them into an attempt to
 * connect. When Connect is pressed, the base class calls prepareAttempt(), which has the fields
 * checked into one config; the provider, the names for messages and the save function all derive
 * from it. The pop-up's index carries the authentication choice, 0 for Basic and 1 for Digest, so
 * the order of its items matters to connecting, resetting and filling alike.
 */
#include "Quillmast/ui/connect/WebDAVConnectionDialog.h"

#include "Quillmast/model/connect/WebDAVConnectionForm.h"
#include "Quillmast/model/connections/SavedWebDAVAddress.h"
#include "TessalCore/webdav/WebDAVProvider.h"

#include <QComboBox>
#include <QLineEdit>

// The braces set only title, size and kind; the other Frame members keep their defaults, such as
// the label width of 80 and reading a chosen connection again.
WebDAVConnectionDialog::WebDAVConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : SavedConnectionDialog({QStringLiteral("Connect to WebDAV Server"), QSize(450, 340),
                             StoredCredential::CredentialType::webdav},
                            std::move(services), parent)
    , m_url(makeField(QStringLiteral("https://dav.example.com/remote.php/dav/"), this))
    , m_username(makeField(QStringLiteral("username"), this))
    , m_password(makeField(QStringLiteral("password"), this))
    , m_authType(new QComboBox(this))
{
    m_password->setEchoMode(QLineEdit::Password);
    m_authType->addItems({QStringLiteral("Basic"), QStringLiteral("Digest")});
    // The fixed width also makes build() keep the pop-up on the left instead of stretching it.
    m_authType->setFixedWidth(120);
    build({{QStringLiteral("URL:"), m_url},
           {QStringLiteral("Username:"), m_username},
           {QStringLiteral("Password:"), m_password},
           {QStringLiteral("Auth Type:"), m_authType}});
}

SavedConnectionDialog::Attempt WebDAVConnectionDialog::prepareAttempt()
{
    WebDAVFormFields fields;
    fields.url = m_url->text();
    fields.username = m_username->text();
    fields.password = m_password->text();
    fields.useDigestAuth = m_authType->currentIndex() == 1;
    const WebDAVConnectionForm::Built built = WebDAVConnectionForm::buildConfig(fields);
    // Only the error is filled in then; connectToServer() shows it and stops before it needs a
    // provider.
    if (!built.config)
        return {built.error};
    const WebDAVConnectionConfig config = *built.config;
    Attempt attempt;
    attempt.provider = services().providerMakers.make<WebDAVProvider>(config);
    attempt.host = WebDAVConnectionForm::host(config);
    attempt.displayName = config.displayURL();
    // Holds the config by value, since it is called on the I/O pool long after this method has
    // returned.
    attempt.save = [config](KeychainConnectionStore* store, const ConnectionExtras& extras) {
        return WebDAVConnectionForm::save(config, extras, store);
    };
    return attempt;
}

void WebDAVConnectionDialog::resetFields()
{
    for (QLineEdit* edit : {m_url, m_username, m_password})
        edit->clear();
    m_authType->setCurrentIndex(0);
}

void WebDAVConnectionDialog::fillFields(const StoredCredential& record)
{
    m_url->setText(SavedConnectionProviders::webDAVAddress(record));
    m_username->setText(record.username);
    m_password->setText(record.password.value_or(QString()));
    // A saved record carries the authentication choice in privateKeyPath; a value other than
    // "digest" selects Basic.
    m_authType->setCurrentIndex(record.privateKeyPath == QLatin1String("digest") ? 1 : 0);
}

QList<QWidget*> WebDAVConnectionDialog::inputControls() const
{
    return {m_url, m_username, m_password, m_authType};
}
