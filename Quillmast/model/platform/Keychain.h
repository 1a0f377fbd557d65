#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A failing keychain call: the Secret Service is not running, is locked and
// refused to unlock, or answered with an error. Names the item it was about.
class KeychainException : public QuillmastError
{
public:
    KeychainException(const QString& service, const QString& account, const QString& message);

    const QString& service() const { return m_service; }
    const QString& account() const { return m_account; }
    // The whole text, naming service and account.
    const QString& message() const { return m_message; }
    QString errorDescription() const override { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_service;
    QString m_account;
    QString m_message;
    QByteArray m_what;
};

// Generic passwords in the user's keychain, found by the attributes "service"
// and "account", kept by the Secret Service (gnome-keyring, KWallet) through
// libsecret. There is no plaintext fallback: without a Secret Service every
// call throws KeychainException.
//
// Every call blocks on D-Bus, and may wait for the user to unlock the keyring,
// so it throws std::logic_error when made on the GUI thread; callers hand it
// to a worker. Thread-safe. The functions are virtual so tests can stand in a
// keychain of their own.
class Keychain
{
public:
    virtual ~Keychain() = default;

    // The user's keychain on the session bus.
    static Keychain& shared();

    // The secret stored for service and account; nothing when there is none.
    virtual std::optional<QByteArray> password(const QString& service, const QString& account) const;

    // Stores secret under service and account with a label the keyring shows,
    // replacing an existing item of theirs in the same call, so the old secret
    // is never gone before the new one is in.
    virtual void setPassword(const QString& service, const QString& account, const QString& label,
                             const QByteArray& secret);

    // Gives the item of service and account a new label, leaving its secret
    // as it is; nothing when there is no such item.
    virtual void setLabel(const QString& service, const QString& account, const QString& label);

    // Removes the item of service and account; answers whether there was one.
    virtual bool removePassword(const QString& service, const QString& account);

    // Removes every item of service, whatever its account; answers how many
    // rounds removed something (at most 200, a bound on a keyring that
    // keeps answering yes).
    virtual int removeAllPasswords(const QString& service);
};
