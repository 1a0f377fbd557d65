#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/opening/OpeningServices.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ExternalToolsSettings;
class FileItem;
class PaneLocation;
class PaneRowState;
class RemoteEditManager;
class TessalProvider;
class UserDefaults;

// F4: the marked files of a pane, or its cursor file, open in the external
// tool chosen for their extension, else (or when it fails to start) in the
// user's editor (F4Editor). Files on the local disk and on mounted shares open in
// place; any other file is edited through a remote-edit session, which
// writes each save back. There is no size limit. GUI thread only.
class FileEditing : public QObject
{
    Q_OBJECT

public:
    // More files than this ask first.
    static constexpr int confirmationThreshold = 10;

    // tools: none when null.
    FileEditing(OpeningServices services, RemoteEditManager& remoteEdits, UserDefaults& defaults,
                std::function<void()> beep, QObject* parent = nullptr,
                ExternalToolsSettings* tools = nullptr);

    // The pane's selected files, else its cursor file; only folders marked
    // beeps, a folder under the cursor does nothing.
    QCoro::Task<> editSelectedFile(const PaneRowState& rows, const PaneLocation& location);
    // One file of provider: in place when it has a local path, else
    // through a remote-edit session. Failures are shown.
    // credential: the saved connection provider was made from, if any.
    QCoro::Task<> editFile(FileItem item, std::shared_ptr<TessalProvider> provider,
                           std::optional<StoredCredential> credential = std::nullopt);
    // Starts the editor on one local file; a failure of the F4 editor is shown.
    QCoro::Task<> openInEditor(QString path);

    static Alert manyFilesAlert(int count);
    static Alert downloadFailedAlert(const QString& name, const QString& reason);
    static Alert editorFailedAlert(const QString& reason);

private:
    QCoro::Task<> tell(Alert alert);
    // Whether the tool chosen for path's extension started.
    QCoro::Task<bool> launchExternalTool(QString path);

    OpeningServices m_services;
    RemoteEditManager& m_remoteEdits;
    UserDefaults& m_defaults;
    std::function<void()> m_beep;
    ExternalToolsSettings* m_tools;
};
