/*
 * Saves a new connection together with its extras and turns a failure into a message, so the
 * caller can go on connecting. keepNew wraps storeNew for callers that want the record only if it
 * was saved.
 */
#include "Quillmast/model/connections/ConnectionRecordSaving.h"

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/UserMessage.h"

namespace ConnectionRecordSaving {

std::optional<QString> present(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString recordName(const QString& username, const QString& host)
{
    return username + QLatin1Char('@') + host;
}

Outcome storeNew(const StoredCredential& unsaved, const ConnectionExtras& extras,
                 KeychainConnectionStore& store, const std::function<StoredCredential()>& saveNew)
{
    try {
        StoredCredential saved = saveNew();
        extras.apply(saved);
        // The record is already in the store, so the result is ignored: if the extras cannot be
        // filed, the outcome still counts as stored and the returned record carries them.
        store.updateExtras(extras, saved.id);
        return {saved, true, {}};
    } catch (...) {
        return {unsaved, false, userMessage(std::current_exception())};
    }
}

Kept keepNew(const StoredCredential& unsaved, const ConnectionExtras& extras, KeychainConnectionStore* store,
             const std::function<StoredCredential()>& saveNew)
{
    if (!store)
        return {};
    Outcome outcome = storeNew(unsaved, extras, *store, saveNew);
    // Here stored is true although nothing is kept; it differs from Outcome's flag of the same
    // name.
    if (!outcome.stored)
        return {std::nullopt, true, outcome.failure};
    return {std::move(outcome.record), true, {}};
}

}  // namespace ConnectionRecordSaving
