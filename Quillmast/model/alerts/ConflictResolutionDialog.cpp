/*
 * Builds the question for a name that is already taken, turns the answer into a resolution, and
 * finds a free numbered name. The coroutine reads a link's target if needed, builds the alert,
 * asks, and decodes the button position. Alert and decoding share no table: they agree through the
 * order in which the buttons are added and through the same folder test, so the two must change
 * together.
 */
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/ConflictResolution.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"

#include <QLocale>
#include <QPointer>

namespace {

QString sizeText(const FileItem& item)
{
    return item.isDirectory() ? QStringLiteral("folder")
                              : ConflictResolutionDialog::formatExactSize(item.size());
}

QString dateText(const FileItem& item)
{
    return QLocale().toString(item.modificationDate().toLocalTime(), QLocale::ShortFormat);
}

// Both sides must be folders. A file against a folder counts as a file conflict and is offered
// "Overwrite if Newer", not "Merge".
bool isFolderConflict(const FileItem& source, const FileItem& destination)
{
    return source.isDirectory() && destination.isDirectory();
}

}  // namespace

Alert ConflictResolutionDialog::conflictAlert(const FileItem& source, const FileItem& destination,
                                              QObject* parentWindow,
                                              const std::optional<QString>& destinationLinkTarget)
{
    const bool folders = isFolderConflict(source, destination);
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = folders ? QStringLiteral("Folder Already Exists") : QStringLiteral("File Already Exists");
    // The link note needs both a link and a known target; otherwise the text names the item alone.
    const QString link = destination.isSymlink() && destinationLinkTarget
        ? QStringLiteral(" (a link to ") + DisplayName::shown(*destinationLinkTarget) + QLatin1Char(')')
        : QString();
    alert.informativeText = DisplayName::quoted(destination.name()) + link
        + QStringLiteral(" already exists in the destination.\n\n") + QStringLiteral("Source:      ")
        + sizeText(source) + QStringLiteral(", ") + dateText(source) + QLatin1Char('\n')
        + QStringLiteral("Destination: ") + sizeText(destination) + QStringLiteral(", ")
        + dateText(destination) + QStringLiteral("\n\nWhat would you like to do?");
    // The order of these calls is the contract with resolution(): 0 Overwrite, 1 Skip, 2 Rename, 3
    // Merge or Overwrite if Newer, 4 Cancel.
    alert.addButton(QStringLiteral("Overwrite"));
    alert.addButton(QStringLiteral("Skip"));
    alert.addButton(QStringLiteral("Rename"),
                    QStringLiteral("Keep both: the incoming item gets a numbered name."));
    if (folders) {
        alert.addButton(
            QStringLiteral("Merge"),
            QStringLiteral("Copy into the existing folder: same-named files follow your file-conflict "
                           "choice, everything else there is kept."));
    } else {
        alert.addButton(
            QStringLiteral("Overwrite if Newer"),
            QStringLiteral("Replace only when the incoming file was modified more recently; otherwise "
                           "skip it."));
    }
    alert.addButton(QStringLiteral("Cancel"));
    alert.checkBox = AlertCheckBox{QStringLiteral("Apply to all conflicts"), false, {}};
    alert.parentWindow = parentWindow;
    // Must come after the buttons and the check box are in place, since letters are given to what
    // the alert holds at this point.
    AlertLetterKeys::attach(alert);
    return alert;
}

// Response 1003 gives position 3, which means merge for two folders and overwriteIfNewer
// otherwise. Cancel (1004, position 4) and a dismissal (0, position -1000) both reach the default
// branch, where the check box has no effect.
ConflictResolution ConflictResolutionDialog::resolution(bool folderConflict, const AlertAnswer& answer)
{
    const bool all = answer.checkBoxChecked;
    switch (answer.response - Alert::firstButtonResponse) {
    case 0: return all ? ConflictResolution::overwriteAll : ConflictResolution::overwrite;
    case 1: return all ? ConflictResolution::skipAll : ConflictResolution::skip;
    case 2: return all ? ConflictResolution::renameAll : ConflictResolution::rename;
    case 3:
        if (folderConflict)
            return all ? ConflictResolution::mergeAll : ConflictResolution::merge;
        return all ? ConflictResolution::overwriteIfNewerAll : ConflictResolution::overwriteIfNewer;
    default: return ConflictResolution::cancel;
    }
}

// The items are taken by value because the coroutine may suspend twice and still needs them to
// decode the answer. The prompter is held by reference and must outlive the task.
QCoro::Task<ConflictResolution>
ConflictResolutionDialog::showConflict(UserPrompter& prompter, FileItem source, FileItem destination,
                                       FileOperationType, QObject* parentWindow,
                                       std::shared_ptr<TessalProvider> destinationProvider)
{
    // The window may be destroyed while the link is read; the guarded pointer then turns null and
    // the alert is built without a parent.
    QPointer<QObject> window(parentWindow);
    std::optional<QString> linkTarget;
    if (destination.isSymlink() && ProviderTraits::of(destinationProvider.get()).usesLocalPaths) {
        // The path is copied into the lambda, so the worker shares no item with this coroutine.
        auto reading = onIoPool([path = destination.path()] { return LocalFileInfo::symLinkTarget(path); });
        linkTarget = co_await reading;
    }
    const Alert alert = conflictAlert(source, destination, window, linkTarget);
    auto asking = prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    co_return resolution(isFolderConflict(source, destination), answer);
}

// The short form is added from 1000 up: 999 stays "999 bytes", while 1000 also gets the rounded
// size in parentheses.
QString ConflictResolutionDialog::formatExactSize(qint64 bytes)
{
    QString grouped = QLocale().toString(bytes);
    if (grouped.isEmpty())
        grouped = QString::number(bytes);
    if (bytes > 999)
        return grouped + QStringLiteral(" bytes (") + formatByteCount(bytes) + QLatin1Char(')');
    return grouped + QStringLiteral(" bytes");
}

// The number goes before the last dot, unless that dot starts or ends the name. "notes.txt" with 2
// has its dot at 5 and gives "notes (2).txt"; "a." has no extension and gives "a. (2)".
QString ConflictResolutionDialog::numberedName(const QString& name, int n)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString number = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    return hasExtension ? base + number + name.mid(dot) : base + number;
}

// Counts up from 1 until a probe finds nothing, with no upper limit. If "a (1).txt" exists and "a
// (2).txt" does not, the latter is returned.
QCoro::Task<QString> ConflictResolutionDialog::generateUniqueName(QString name, QString folder,
                                                                  std::shared_ptr<TessalProvider> provider)
{
    for (int n = 1;; ++n) {
        const QString candidate = numberedName(name, n);
        const QString path = LocalPath::child(folder, candidate);
        // The lambda holds its own share of the provider, which keeps it alive while the worker
        // uses it.
        auto probe = onIoPool([provider, path] { return provider->exists(path); });
        if (!co_await probe)
            co_return candidate;
    }
}
