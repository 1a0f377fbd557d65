#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/core/FileItem.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class ArchiveBrowseRule;
class ArchiveLoadingIndicator;
class ArchiveProvider;
class CommandRegistry;
class DualPaneController;
class PaneManager;
class TransferCancellationToken;
struct WindowContext;

struct ArchiveBrowsingServices
{
    // Where it asks, and the window its alerts are sheets of.
    const WindowContext* context = nullptr;
    // None: nothing covers the window while an archive opens.
    ArchiveLoadingIndicator* loading = nullptr;
    ArchiveTools tools = ArchiveTools::system();
};

// Opens an archive file in the active pane as a read-only folder tree.
// An archive of the local disk is read where it lies; one inside a browsed
// archive or on a server is first streamed into a private temporary folder,
// which the pane's archive frame owns from then on, so going up from its
// root returns to the folder that held it. Encrypted archives ask for a
// password up to three times. Every failure is shown; a cancelled prompt
// ends quietly, and so does Cancel (Escape) on the loading overlay, which
// ends the reading tool and leaves the pane as it was. GUI thread;
// connecting and copying run on the I/O pool.
class ArchiveBrowsing : public QObject
{
    Q_OBJECT

public:
    static constexpr int maximumPasswordAttempts = 3;

    ArchiveBrowsing(DualPaneController& panes, ArchiveBrowsingServices services, QObject* parent = nullptr);

    // openArchive, for the active pane's item whose path the menu row carries.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> openArchive(FileItem item);
    // Opens the archive file of this computer at archivePath in the active
    // pane, whatever the pane shows, at the folder that holds entryPath
    // with the cursor on that entry. Going up from the archive's root
    // returns to the archive's own folder.
    QCoro::Task<> revealEntry(QString archivePath, QString entryPath);

    // A failed connect asks for a password when its message names a password
    // or encryption (the archive's own path and name left out, so a damaged
    // "passwords.zip" is no password case) or the provider found the archive
    // encrypted.
    static bool isPasswordError(const std::exception_ptr& error, const ArchiveProvider& provider,
                                const QString& archiveName);

private:
    // A private copy of a member of a browsed archive or of a server's file:
    // the folder holding it, or none after the failure was shown.
    QCoro::Task<std::optional<QString>> copyOut(PaneManager& pane, FileItem item);
    QCoro::Task<bool> connectAndSwitch(std::shared_ptr<ArchiveProvider> provider, FileItem item,
                                       std::optional<QString> nestedFolder,
                                       QString initialPath = QStringLiteral("/"));
    // Tells that RAR needs unar when rule's archive is RAR and unar is missing.
    QCoro::Task<bool> refuseRarWithoutUnar(const ArchiveBrowseRule& rule);
    QCoro::Task<> tell(AlertStyle style, QString title, QString text);
    static QString leftOutText(const QString& archiveName, qsizetype count);
    void showLoading(const QString& message);
    // Shows message with a Cancel that ends the token's work and hides it.
    std::shared_ptr<TransferCancellationToken> showCancellableLoading(const QString& message);
    void hideLoading();

    DualPaneController& m_panes;
    ArchiveBrowsingServices m_services;
};
