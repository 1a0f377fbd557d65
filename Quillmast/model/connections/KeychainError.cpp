/*
 * Builds the connection store's errors through one factory per kind; the constructor turns the
 * kind into a user message at once, and only an unexpected status adds text of its own.
 */
#include "Quillmast/model/connections/KeychainError.h"

// m_what is filled from errorDescription(), which reads m_kind and m_status, so both must stay
// declared before it. Keeping the UTF-8 bytes as a member gives what() a pointer that lives as
// long as the error.
KeychainError::KeychainError(Kind kind, QString status)
    : m_kind(kind)
    , m_status(std::move(status))
    , m_what(errorDescription().toUtf8())
{
}

KeychainError KeychainError::unexpectedStatus(const QString& status)
{
    return KeychainError(Kind::unexpectedStatus, status);
}

KeychainError KeychainError::duplicateItem()
{
    return KeychainError(Kind::duplicateItem);
}

KeychainError KeychainError::itemNotFound()
{
    return KeychainError(Kind::itemNotFound);
}

KeychainError KeychainError::invalidData()
{
    return KeychainError(Kind::invalidData);
}

KeychainError KeychainError::encodingFailed()
{
    return KeychainError(Kind::encodingFailed);
}

QString KeychainError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unexpectedStatus: return QStringLiteral("Keychain error: ") + m_status;
    case Kind::duplicateItem: return QStringLiteral("Item already exists in Keychain");
    case Kind::itemNotFound: return QStringLiteral("Item not found in Keychain");
    case Kind::invalidData: return QStringLiteral("Invalid data format");
    case Kind::encodingFailed: return QStringLiteral("Failed to encode credentials");
    }
    Q_UNREACHABLE();
}
