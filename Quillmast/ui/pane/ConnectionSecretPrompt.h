#pragma once

#include "Quillmast/model/connections/StoredCredential.h"

#include <QDialog>

class QLineEdit;

// Asks for the secret of a restored connection that has none stored: its
// password, secret access key or API key. The secret serves that one
// connection attempt and is never stored.
class ConnectionSecretPrompt : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectionSecretPrompt(const StoredCredential& credential, QWidget* parent = nullptr);

    // "secret access key" for S3, "API key" for Rackspace, else "password".
    static QString secretName(StoredCredential::CredentialType type);
    // The connection's nickname, or its description without one.
    static QString connectionName(const StoredCredential& credential);

    QLineEdit* secretField() const { return m_field; }
    // What was typed; none unless "Connect" was pressed on a non-empty entry.
    std::optional<QString> secret() const;

private:
    QLineEdit* m_field;
};
