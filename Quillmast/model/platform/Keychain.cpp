/*
 * Keeps secrets in the desktop's Secret Service through libsecret, found by their service and
 * account attributes. Each operation first refuses the GUI thread, then makes blocking libsecret
 * calls, and hands a GError to fail(), which throws a KeychainException. A missing item is no
 * error: reading gives none and removing gives false.
 */
#include "Quillmast/model/platform/Keychain.h"

#include <QCoreApplication>
#include <QThread>

#include <libsecret/secret.h>

namespace {

// Without the flag that ignores it, the schema's name is matched along with the attributes, so
// renaming the schema or an attribute would make stored items unfindable. The null name ends the
// attribute list.
const SecretSchema* schema()
{
    static const SecretSchema kSchema = {
        "com.quillmast.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &kSchema;
}

// The calls can wait on another process or on an unlock prompt, which would freeze the interface.
// A breach is a programming mistake, hence logic_error and not KeychainException. Without an
// application object the check passes.
void requireWorkerThread(const QString& service, const QString& account)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        throw std::logic_error(
            QStringLiteral("Keychain call for account \"%1\" of service \"%2\" on the GUI thread")
                .arg(account, service)
                .toStdString());
    }
}

// Takes ownership of a GError set by a failing call and turns it into our exception.
[[noreturn]] void fail(GError* error, const QString& what, const QString& service, const QString& account)
{
    // The message is copied before the error that owns it is freed.
    const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    throw KeychainException(service, account,
                            QStringLiteral("Could not %1 the keychain item \"%2\" of service \"%3\": %4")
                                .arg(what, account, service, reason));
}

}  // namespace

KeychainException::KeychainException(const QString& service, const QString& account, const QString& message)
    : m_service(service)
    , m_account(account)
    , m_message(message)
    , m_what(message.toUtf8())
{
}

Keychain& Keychain::shared()
{
    static Keychain keychain;
    return keychain;
}

std::optional<QByteArray> Keychain::password(const QString& service, const QString& account) const
{
    requireWorkerThread(service, account);
    // These locals keep the UTF-8 bytes alive for the whole call, which takes plain char pointers
    // and reads name and value pairs up to a closing nullptr.
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GError* error = nullptr;
    SecretValue* value
        = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", serviceText.constData(),
                                             "account", accountText.constData(), nullptr);
    // Checked before the value, because null is returned both on failure and when there is no such
    // item.
    if (error)
        fail(error, QStringLiteral("read"), service, account);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copied by length, so zero bytes in the secret survive, and before the unref, since the bytes
    // belong to value.
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

void Keychain::setPassword(const QString& service, const QString& account, const QString& label,
                           const QByteArray& secret)
{
    requireWorkerThread(service, account);
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    GError* error = nullptr;
    // The Secret Service replaces an item with the same attributes in this one call.
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), value, nullptr, &error, "service",
        serviceText.constData(), "account", accountText.constData(), nullptr);
    // Released before the check because fail() does not return.
    secret_value_unref(value);
    if (!stored || error)
        fail(error, QStringLiteral("save"), service, account);
}

// Changes the label of every item that matches and leaves the secrets alone. If none matches, it
// returns normally.
void Keychain::setLabel(const QString& service, const QString& account, const QString& label)
{
    requireWorkerThread(service, account);
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GError* error = nullptr;
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!secrets)
        fail(error, QStringLiteral("relabel"), service, account);
    GHashTable* attributes = secret_attributes_build(schema(), "service", serviceText.constData(), "account",
                                                     accountText.constData(), nullptr);
    // Asks for all matches instead of the first, and for locked ones to be unlocked.
    GList* items = secret_service_search_sync(secrets, schema(), attributes,
                                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                              nullptr, &error);
    g_hash_table_unref(attributes);
    g_object_unref(secrets);
    // In place: storing the item again would put back a secret read before
    // someone else changed it.
    for (GList* item = items; item && !error; item = item->next)
        secret_item_set_label_sync(static_cast<SecretItem*>(item->data), label.toUtf8().constData(), nullptr,
                                   &error);
    // Drops the list and its item references before fail() can throw. The loop above stops at the
    // first error, as a GError that is already set must not be passed to another call.
    g_list_free_full(items, g_object_unref);
    if (error)
        fail(error, QStringLiteral("relabel"), service, account);
}

bool Keychain::removePassword(const QString& service, const QString& account)
{
    requireWorkerThread(service, account);
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GError* error = nullptr;
    const gboolean removed
        = secret_password_clear_sync(schema(), nullptr, &error, "service", serviceText.constData(), "account",
                                     accountText.constData(), nullptr);
    if (error)
        fail(error, QStringLiteral("remove"), service, account);
    return removed;
}

// Matches on the service alone, so items of any account go. The result counts the clear calls that
// reported a removal, not the items. If a later call fails, what earlier rounds removed stays
// removed.
int Keychain::removeAllPasswords(const QString& service)
{
    requireWorkerThread(service, {});
    const QByteArray serviceText = service.toUtf8();
    int rounds = 0;
    // The loop normally ends when a call finds nothing to remove; the limit ends it even if calls
    // keep reporting removals.
    while (rounds < 200) {
        GError* error = nullptr;
        const gboolean removed
            = secret_password_clear_sync(schema(), nullptr, &error, "service", serviceText.constData(), nullptr);
        if (error)
            fail(error, QStringLiteral("remove"), service, {});
        if (!removed)
            break;
        ++rounds;
    }
    return rounds;
}
