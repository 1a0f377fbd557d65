#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/core/FileItem.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class CommandRegistry;
class DualPaneController;
class PaneManager;
class ServerArchiveCommands;
struct WindowContext;

struct ArchiveCompressionServices
{
    // Where it asks, and the window its alerts are sheets of.
    const WindowContext* context = nullptr;
    // Packs on an SFTP server; none: server panes are told it is not supported.
    ServerArchiveCommands* server = nullptr;
    ArchiveTools tools = ArchiveTools::system();
};

// Compress: the active pane's marked items into one ZIP beside them, asking
// nothing where it can. On the local disk zip packs them (the archive operations) under
// a free name ("Photos.zip", else "Photos 1.zip"...); on an SFTP pane the
// server packs them in the format the user picks; other panes are told it
// is not supported there. GUI thread; zip runs on the I/O pool.
class ArchiveCompression : public QObject
{
    Q_OBJECT

public:
    ArchiveCompression(DualPaneController& panes, ArchiveCompressionServices services,
                       QObject* parent = nullptr);

    // compress, available while items are marked.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> compressItems(QList<FileItem> items, PaneManager& pane);

    // One item: its name without its last extension + ".zip"; several: the
    // folder's last component + " Archive.zip".
    static QString archiveName(const QList<FileItem>& items, const QString& folder);
    // The first of name, "<base> 1.zip", "<base> 2.zip"... that nothing in
    // folder is called.
    static QString freeArchivePath(const QString& folder, const QString& name);

private:
    QCoro::Task<> showCompressError(QString message);

    DualPaneController& m_panes;
    ArchiveCompressionServices m_services;
};
