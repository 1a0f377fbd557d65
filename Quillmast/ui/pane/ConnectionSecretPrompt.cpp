/*
 * Asks for one missing secret and hands it out only after "Connect". The constructor words title,
 * message and placeholder through the two static helpers, and the buttons close the dialog with
 * accept or reject. secret() reads that outcome, so it is called once the dialog has closed.
 */
#include "Quillmast/ui/pane/ConnectionSecretPrompt.h"

#include "Quillmast/model/connections/ConnectionKinds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConnectionSecretPrompt::ConnectionSecretPrompt(const StoredCredential& credential, QWidget* parent)
    : QDialog(parent)
    , m_field(new QLineEdit(this))
{
    const QString name = secretName(credential.type);
    setWindowTitle(QStringLiteral("Connect to ") + connectionName(credential));
    auto* message = new QLabel(QStringLiteral("Connect to ") + connectionName(credential), this);
    // A nickname is free text; without this the label would guess whether to render it as rich
    // text.
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* info = new QLabel(
        QStringLiteral("Enter the ") + name + QStringLiteral(". It is used for this session only."), this);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setFixedSize(260, 24);
    // Raises the first letter only: "password" becomes "Password" while "API key" keeps its
    // capitals.
    m_field->setPlaceholderText(name.left(1).toUpper() + name.mid(1));

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(message);
    column->addWidget(info);
    column->addWidget(m_field);
    column->addWidget(buttons);
    m_field->setFocus();
}

QString ConnectionSecretPrompt::secretName(StoredCredential::CredentialType type)
{
    return ConnectionKinds::of(type).secretName;
}

QString ConnectionSecretPrompt::connectionName(const StoredCredential& credential)
{
    // An empty nickname counts as none, so the title never ends after "Connect to".
    if (credential.nickname && !credential.nickname->isEmpty())
        return *credential.nickname;
    return credential.displayString();
}

std::optional<QString> ConnectionSecretPrompt::secret() const
{
    // The result is Rejected until accept() runs, so an open dialog yields nothing either.
    if (result() != QDialog::Accepted || m_field->text().isEmpty())
        return std::nullopt;
    return m_field->text();
}
