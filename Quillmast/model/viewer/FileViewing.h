#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/opening/OpeningServices.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class FileItem;
class PaneLocation;
class PaneRowState;
class TessalProvider;

// View (F3): shows the cursor item of a pane in the file viewer. A file of
// the local disk, or of a mounted share, is shown in place; any other file
// is first copied into a fresh private "Quillmast-View" folder, at most
// PrivateCopy::sizeCap bytes listed or read, and the copy is shown. Folders
// and empty panes do nothing. GUI thread only.
class FileViewing : public QObject
{
    Q_OBJECT

public:
    // show hands a local path to the viewer.
    FileViewing(OpeningServices services, std::function<void(const QString& path)> show,
                QObject* parent = nullptr);

    // The file under the cursor, through the provider the pane shows.
    QCoro::Task<> viewSelectedFile(const PaneRowState& rows, const PaneLocation& location);
    QCoro::Task<> view(FileItem item, std::shared_ptr<TessalProvider> provider);

    static Alert tooLargeAlert();
    static Alert failedAlert(const QString& name, const QString& reason);

private:
    QCoro::Task<> tell(Alert alert);

    OpeningServices m_services;
    std::function<void(const QString&)> m_show;
};
