#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

// The failures of the saved-connection store, each with its user message.
class KeychainError : public QuillmastError
{
public:
    enum class Kind {
        // The keychain refused a write or a removal; carries the keychain's
        // own account of it, which names the item.
        unexpectedStatus,
        duplicateItem,
        itemNotFound,
        // The stored connection list is there but cannot be read, so
        // writing over it would lose every saved connection.
        invalidData,
        encodingFailed,
    };

    static KeychainError unexpectedStatus(const QString& status);
    static KeychainError duplicateItem();
    static KeychainError itemNotFound();
    static KeychainError invalidData();
    static KeychainError encodingFailed();

    Kind kind() const { return m_kind; }
    const QString& status() const { return m_status; }
    QString errorDescription() const override;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    explicit KeychainError(Kind kind, QString status = {});

    Kind m_kind;
    QString m_status;
    QByteArray m_what;
};
