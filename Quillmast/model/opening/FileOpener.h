#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/opening/OpeningServices.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DesktopOpener;
class FileItem;
class TessalProvider;
struct ExternalTool;

// Opens a file of a pane in the application the desktop associates with
// its type. A file on the local disk, or on a mounted share that has a
// local path, opens in place. Any other file (a server's, an archive's, a
// plug-in's) is first copied into a fresh private folder and the copy,
// made read-only, is opened: changes to it never go back, editing with
// write-back is F4's. Copies are capped at PrivateCopy::sizeCap, listed or
// read. A file is never run, whatever its permissions: it opens as a document.
// GUI thread only.
class FileOpener : public QObject
{
    Q_OBJECT

public:
    explicit FileOpener(OpeningServices services, QObject* parent = nullptr);

    // Opens item of provider; failures are shown, never thrown. Returns
    // the local path that was opened, or none.
    QCoro::Task<std::optional<QString>> openFileWithDefaultApp(FileItem item,
                                                               std::shared_ptr<TessalProvider> provider);
    // The same with the application of one desktop entry, as Open With
    // chooses it: a server's file goes to it as a private copy too.
    QCoro::Task<std::optional<QString>>
    openFileWithApp(FileItem item, std::shared_ptr<TessalProvider> provider, QString desktopId);

    // The same with an external tool, which gets the path as its template says.
    QCoro::Task<std::optional<QString>>
    openFileWithTool(FileItem item, std::shared_ptr<TessalProvider> provider, ExternalTool tool);

    // The local path a provider's item has on this machine: the item's own
    // path on the local disk, the mount's on a mounted share; none for
    // files that only a copy can reach.
    static std::optional<QString> localPath(const TessalProvider& provider, const FileItem& item);

    static Alert tooLargeAlert();
    static Alert failedAlert(const QString& name, const QString& reason);

private:
    // Hands a local path to an application; blocking, throws OpeningError.
    using Launch = std::function<void(DesktopOpener& desktop, const QString& path)>;

    QCoro::Task<std::optional<QString>> open(FileItem item, std::shared_ptr<TessalProvider> provider,
                                             Launch launch);
    QCoro::Task<bool> openLocally(QString path, Launch launch);
    QCoro::Task<> tell(Alert alert);

    OpeningServices m_services;
};
