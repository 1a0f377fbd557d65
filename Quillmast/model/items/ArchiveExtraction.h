#pragma once

#include "TessalCore/archive/ArchiveProgress.h"
#include "TessalCore/core/FileItem.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class ActivityManager;
class ArchiveOperations;
class BatchCommands;
class CommandRegistry;
class DualPaneController;
class PaneManager;
class ServerArchiveCommands;
class WorkJournal;
struct WindowContext;

struct ArchiveExtractionServices
{
    // Where it asks, and the window its alerts are sheets of.
    const WindowContext* context = nullptr;
    // Moves what an archive unpacked into the pane's folder.
    BatchCommands* batches = nullptr;
    // Unpacks on an SFTP server; none: server panes refuse.
    ServerArchiveCommands* server = nullptr;
    // None: the shared archive operations.
    const ArchiveOperations* operations = nullptr;
    // The system's beep, when everything reached the other pane.
    std::function<void()> beep;
    // Where an unpacking keeps its staging folder while it runs; none: the shared journal.
    WorkJournal* journal = nullptr;
    // Lists each unpacking while its tool runs, with its Cancel; none: the shared registry.
    ActivityManager* activities = nullptr;
};

// Unpacks whole archive files into the folder a pane shows: Extract
// (the active pane's cursor item) and Extract Here (its selection). On a
// pane of the local disk each archive unpacks into a private staging folder
// inside the destination, whose top-level items then move in through the
// one copy-and-move batch: a name already taken there is met by its
// conflict question, never replaced unasked, and a failed archive leaves
// the folder as it was. On an SFTP pane the server unpacks. On any other
// pane the archive is streamed into a private folder on this computer,
// unpacked there, and its items go up through the one copy batch, with the
// same conflict question. Archives are
// done one after another; the failures are listed in one alert at the end.
// Each unpacking is an activity ("Extracting a.zip", the bytes unpacked so
// far) whose Cancel ends the tool and leaves the folder as it was. An
// encrypted ZIP or 7z asks for its password, again after a wrong one; a
// dismissed prompt unpacks nothing.
// GUI thread; the tools run on the I/O pool.
class ArchiveExtraction : public QObject
{
    Q_OBJECT

public:
    ArchiveExtraction(DualPaneController& panes, ArchiveExtractionServices services,
                      QObject* parent = nullptr);

    // extractArchive, extractHere and extractToOtherPane.
    void registerOn(CommandRegistry& registry);

    // Not a folder, and one of the twelve archive extensions (zip, its
    // family, rar, tar, gz, tgz, bz2, 7z) or ".tar." inside the name.
    static bool isExtractableArchiveItem(const FileItem& item);

    // The cursor item of the active pane, into that pane.
    QCoro::Task<> extractArchive();
    // The extractable ones of items into pane's folder; nothing at all,
    // not even a refresh, when none is.
    QCoro::Task<> extractArchives(QList<FileItem> items, PaneManager& pane);

    // The marked entries of a browsed archive that says it extracts to the
    // other pane, as a copy batch into the other pane's folder below the
    // entries' own folder in the archive, so they keep their structure and
    // exact names. A beep when all arrived, else "Extraction Complete".
    QCoro::Task<> extractToOtherPane();
    static QString summary(qsizetype extracted, qsizetype total, const QStringList& failedNames);

private:
    // Unpacks through work, given the password asked for so far and a
    // progress callback; nothing when cancelled, else the top-level items
    // unpacked or the failure's text.
    using Unpacking = std::function<QList<FileItem>(const std::optional<QString>& password,
                                                    const ArchiveProgressCallback& progress)>;
    struct Unpacked
    {
        QList<FileItem> items;
        QString failure;
        bool cancelled = false;
    };
    QCoro::Task<Unpacked> unpackAsking(FileItem archive, QString destination, Unpacking work);
    ActivityManager& activities() const;
    // "" when the archive went in, else its reason.
    QCoro::Task<QString> extractLocally(FileItem archive, PaneManager& pane);
    QCoro::Task<QString> extractThroughLocalCopy(FileItem archive, PaneManager& pane);
    WorkJournal& journal() const;

    DualPaneController& m_panes;
    ArchiveExtractionServices m_services;
};
