#pragma once

#include "Quillmast/model/alerts/Alert.h"

// The questions and notices of connecting panes to servers.
namespace ConnectionAlerts {

// "Connection Failed" with the reason's first line, all of it as the
// details; one "OK".
Alert connectionFailed(const QString& info, QObject* window);
// A pane's connect (after a typed secret) or reconnect failed, with the reason; one "OK".
Alert couldNotConnect(bool typedSecret, const QString& reason, QObject* window);
// Asks before a saved connection leaves the keychain: "Delete" or "Cancel".
Alert deleteSavedConnection(QObject* window);
// The share and cloud dialogs ask by name, application-modal: "Delete" or "Cancel".
Alert deleteNamedConnection(const QString& name);
// The connection is open but could not be kept in the keychain.
Alert saveFailed(const QString& connection, const QString& reason, QObject* window);
// A typed server address that cannot be read safely.
Alert invalidServerAddress(const QString& reason, QObject* window);

}  // namespace ConnectionAlerts
