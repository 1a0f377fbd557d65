#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/pane/PaneReconnector.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class GitStatusService;
class KeychainConnectionStore;
class PaneGroup;
class PerFolderSettingsStore;
class ProviderRegistry;
class TessalProvider;
struct StoredCredential;

// What a pane model takes from the application; tests pass their own.
// Only the application's defaults are required: the pane makes its own
// notification center, provider registry, pane group and per-folder store for any left
// out, takes the system clock and the shared Git service, and reads no
// saved password without a connection store.
struct PaneServices
{
    // The settings, the notification center and the clock; the pane reads
    // nothing else of it.
    AppContext app;
    // Where typed "scheme://" addresses find their providers.
    ProviderRegistry* registry = nullptr;
    // The panes that share providers with this one.
    PaneGroup* group = nullptr;
    // Where restored server tabs read their saved connection and password.
    KeychainConnectionStore* connections = nullptr;
    // The pauses between automatic reconnections; a timer when empty.
    PaneReconnector::Pause reconnectPause;
    // Which providers reconnect by themselves; exactly SFTP and FTP when empty.
    PaneReconnector::Eligibility reconnectsAutomatically;
    // Builds the provider of a saved connection; makeProvider when empty.
    std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)> providerFactory;
    // How long the previous folder's rows may stay while a new folder lists:
    // 150 ms keeps a fast listing from flashing an empty pane.
    std::chrono::milliseconds staleRowsDelay{150};
    // Where the pane reads the Git state of its folders.
    GitStatusService* git = nullptr;
    // The remembered view settings of folders.
    PerFolderSettingsStore* perFolderSettings = nullptr;
    // The waits of type-ahead and live refresh; a timer when empty.
    Pause pause;
    // Where tag searches look; the home folder and the mount roots when empty.
    std::function<QStringList()> tagSearchRoots;

    // The shared defaults, notification center, clock, registry and panes.
    static PaneServices shared();
};
