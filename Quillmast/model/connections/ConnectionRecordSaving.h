#pragma once

#include "Quillmast/model/connections/StoredCredential.h"

#include <QString>

#include <functional>
#include <optional>

class KeychainConnectionStore;
struct ConnectionExtras;

// What the connection forms of every kind share when a connection is kept.
namespace ConnectionRecordSaving {

struct Outcome
{
    // The record the pane keeps, saved or not.
    StoredCredential record;
    // The store changed, so the sidebar should read it again.
    bool stored = false;
    // Why storing failed; the connection still goes ahead.
    QString failure;
};

// The text, or none when it is empty.
std::optional<QString> present(const QString& text);
// The name a new record is saved under: "user@host".
QString recordName(const QString& username, const QString& host);

// Adds a new record through saveNew (the store's save of its kind), then
// files the extras with it. When the keychain refuses, unsaved goes on with
// the reason. Blocks on the keychain; never on the GUI thread.
Outcome storeNew(const StoredCredential& unsaved, const ConnectionExtras& extras,
                 KeychainConnectionStore& store, const std::function<StoredCredential()>& saveNew);

// What the save step of a dialog that hands on only saved records ends with.
struct Kept
{
    // The saved record with its secret and extras; none when nothing was saved.
    std::optional<StoredCredential> record;
    // A save was tried. The saved connections are announced as changed even
    // when the keychain refused: the secret may be stored before the list fails.
    bool stored = false;
    // Why storing failed; the connection still goes ahead.
    QString failure;
};

// storeNew with a store, keeping the record only when it was saved; nothing
// is tried without a store.
Kept keepNew(const StoredCredential& unsaved, const ConnectionExtras& extras, KeychainConnectionStore* store,
             const std::function<StoredCredential()>& saveNew);

}  // namespace ConnectionRecordSaving
