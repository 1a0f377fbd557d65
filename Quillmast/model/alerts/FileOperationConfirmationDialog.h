#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/alerts/SelectionSize.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct Alert;
struct AlertAnswer;
class FileItem;
class FolderSizeCache;
class QObject;
class UserDefaults;
class UserPrompter;

// The confirmation of a file operation and the questions that ask for a
// name: new folder, new file, rename, any name, and the change of an
// extension. Builders of Alert values and mappers of the answers; the
// coroutines only put the two together.
class FileOperationConfirmationDialog
{
public:
    static inline const QString confirmExtensionChangeKey = QStringLiteral("confirmExtensionChange");

    // Whether a delete on path's volume can go to a Trash, so the question
    // offers it; false for network volumes, true when it cannot be told.
    // Blocking (it reads the mount table): call it on a worker.
    static bool volumeSupportsTrash(const QString& path);

    // The answer when the operation is not asked about: true for mkdir and
    // rename, false for a copy or move without destination; none when it is asked.
    static std::optional<bool> answerWithoutAsking(FileOperationType operation,
                                                   const std::optional<QString>& destination);
    // The question for the items; sizeText is the selection's size as known
    // now ("calculating…" until measured). None where no question is asked.
    static std::optional<Alert> confirmationAlert(FileOperationType operation, const QList<FileItem>& items,
                                                  const std::optional<QString>& destination,
                                                  const QString& sizeText, bool permanentDelete,
                                                  QObject* parentWindow = nullptr);
    // "\n(2 files, 1 directories)", "\n(3 directories)", or empty.
    static QString directoryNote(const QList<FileItem>& items);
    // True for the first button only. The size comes from what is known of
    // the items; folders on the local disk that the cache cannot answer for
    // are walked while the question is up, and the size in its text is
    // replaced when the walk ends. Answering stops the walk.
    static QCoro::Task<bool> showConfirmation(UserPrompter& prompter, FolderSizeCache& cache,
                                              FileOperationType operation, QList<FileItem> items,
                                              std::optional<QString> destination, bool permanentDelete,
                                              bool sourceIsLocal, QObject* parentWindow = nullptr,
                                              SelectionSize::FolderWalk walk = {});

    static Alert nameInputAlert(const QString& title, const QString& message, const QString& initialValue,
                                const QString& confirmTitle, bool selectBaseName,
                                QObject* parentWindow = nullptr);
    // The typed text without blanks at its ends, when the first button
    // closed the alert and something is left.
    static std::optional<QString> nameFromAnswer(const AlertAnswer& answer);
    static Alert mkdirAlert(QObject* parentWindow = nullptr);
    static Alert newFileAlert(QObject* parentWindow = nullptr);
    static Alert renameAlert(const FileItem& item, QObject* parentWindow = nullptr);

    // The question before a rename changes or removes item's extension;
    // none when it is not asked (a folder, no extension, the same extension
    // in any letter case, or the setting "confirmExtensionChange" false).
    static std::optional<Alert> extensionChangeAlert(const FileItem& item, const QString& newName,
                                                     bool confirmSetting, QObject* parentWindow = nullptr);
    // The name to use: the first button keeps the old extension.
    static QString nameAfterExtensionAnswer(const FileItem& item, const QString& newName,
                                            const AlertAnswer& answer);

    static QCoro::Task<std::optional<QString>> showNameInputDialog(UserPrompter& prompter, Alert alert);
    static QCoro::Task<QString> confirmExtensionChange(UserPrompter& prompter, UserDefaults& defaults,
                                                       FileItem item, QString newName,
                                                       QObject* parentWindow = nullptr);
    // The new name, or none when nothing is to change.
    static QCoro::Task<std::optional<QString>> showRenameDialog(UserPrompter& prompter,
                                                                UserDefaults& defaults, FileItem item,
                                                                QObject* parentWindow = nullptr);

    // The name's extension by the path rules: after the last dot that does
    // not start the name; empty for ".env", "README", "a.".
    static QString extensionOf(const QString& name);
};
