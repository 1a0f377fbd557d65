/*
 * Supplies the AFP parts of a saved-connection dialog: the constructor creates the fields and
 * hands them to build(), and the overrides read, clear, fill and list those same four fields. For
 * an attempt, AFPConnectionForm turns the field texts into a config; the provider, the host, the
 * display name and the save function are then all made from that one config.
 */
#include "Quillmast/ui/connect/AFPConnectionDialog.h"

#include "Quillmast/model/connect/AFPConnectionForm.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/mount/AFPProvider.h"

#include <QLabel>
#include <QLineEdit>

namespace {

QLabel* makeWarning(QWidget* parent)
{
    auto* warning = new QLabel(
        QStringLiteral("Note: AFP is deprecated. Consider using SMB for new connections."), parent);
    warning->setAlignment(Qt::AlignCenter);
    QFont small = warning->font();
    small.setPointSize(11);
    warning->setFont(small);
    QPalette orange = warning->palette();
    // WindowText is the palette role a label draws its text with.
    orange.setColor(QPalette::WindowText, systemColor(SystemColor::systemOrange));
    warning->setPalette(orange);
    return warning;
}

}  // namespace

AFPConnectionDialog::AFPConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : SavedConnectionDialog({QStringLiteral("Connect to AFP Share"), QSize(450, 360),
                             StoredCredential::CredentialType::afp, QStringLiteral("Connecting..."), false},
                            std::move(services), parent)
    , m_warning(makeWarning(this))
    , m_server(makeField(QStringLiteral("192.168.1.100 or server.local"), this))
    , m_volume(makeField(QStringLiteral("SharedVolume"), this))
    , m_username(makeField(QStringLiteral("username"), this))
    , m_password(makeField(QStringLiteral("password"), this))
{
    m_password->setEchoMode(QLineEdit::Password);
    build({{QStringLiteral("Server:"), m_server},
           {QStringLiteral("Volume:"), m_volume},
           {QStringLiteral("Username:"), m_username},
           {QStringLiteral("Password:"), m_password}},
          m_warning);
}

SavedConnectionDialog::Attempt AFPConnectionDialog::prepareAttempt()
{
    AFPFormFields fields;
    fields.server = m_server->text();
    fields.volume = m_volume->text();
    fields.username = m_username->text();
    fields.password = m_password->text();
    const AFPConnectionForm::Built built = AFPConnectionForm::buildConfig(fields);
    // A refused form returns an attempt with just the error set, and no provider is created.
    if (!built.config)
        return {built.error};
    const AFPConnectionConfig config = *built.config;
    Attempt attempt;
    attempt.provider = std::make_shared<AFPProvider>(config);
    attempt.host = config.host;
    attempt.displayName = config.displayURL();
    // The config is captured by value, because the function is called after this method has
    // returned; it saves what was tried, even if the fields have been edited since.
    attempt.save = [config](KeychainConnectionStore* store, const ConnectionExtras& extras) {
        return AFPConnectionForm::save(config, extras, store);
    };
    return attempt;
}

void AFPConnectionDialog::resetFields()
{
    for (QLineEdit* edit : {m_server, m_volume, m_username, m_password})
        edit->clear();
}

void AFPConnectionDialog::fillFields(const StoredCredential& record)
{
    m_server->setText(record.host);
    // The volume is kept in the record's bucket. A record without a volume or password empties
    // that field, so nothing of an earlier record stays behind.
    m_volume->setText(record.bucket.value_or(QString()));
    m_username->setText(record.username);
    m_password->setText(record.password.value_or(QString()));
}

QList<QWidget*> AFPConnectionDialog::inputControls() const
{
    return {m_server, m_volume, m_username, m_password};
}
