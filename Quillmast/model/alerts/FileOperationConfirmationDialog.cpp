/*
 * Builds the questions asked before file operations and name changes, and maps the answers to a
 * yes or no or to a name. Builders and mappers are plain functions; the coroutines build an alert,
 * ask it, and hand the answer to the matching mapper. They rely on one convention: the first
 * button added is the one that the mappers test for. A confirmation can also change its text while
 * it is up, through a live text shared with the alert and written by a size measurement.
 */
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/AlertLiveText.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/trash/Trash.h"

namespace {

const QString kCannotBeUndone = QStringLiteral("This cannot be undone.");

// The extra 1 removes the dot: "photo.jpg" has 9 characters, less 3 and 1 leaves "photo". Names
// without an extension stay whole.
QString stem(const QString& name)
{
    const QString extension = FileOperationConfirmationDialog::extensionOf(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

QString dotted(const QString& extension)
{
    return QLatin1Char('.') + extension;
}

}  // namespace

// Callers must test whether a value is present before reading it: a present false means "do not
// proceed", while an empty result means "ask the user".
std::optional<bool>
FileOperationConfirmationDialog::answerWithoutAsking(FileOperationType operation,
                                                     const std::optional<QString>& destination)
{
    switch (operation) {
    case FileOperationType::mkdir:
    case FileOperationType::rename: return true;
    case FileOperationType::copy:
    case FileOperationType::move:
        if (!destination)
            return false;
        break;
    case FileOperationType::delete_: break;
    }
    return std::nullopt;
}

// Returns text with its own leading line break, so it can be appended directly to the size line.
// Three items with one folder give "(2 files, 1 directories)"; a selection without folders adds
// nothing.
QString FileOperationConfirmationDialog::directoryNote(const QList<FileItem>& items)
{
    const auto folders
        = std::count_if(items.begin(), items.end(), [](const FileItem& item) { return item.isDirectory(); });
    if (folders == 0)
        return {};
    const auto files = items.size() - folders;
    if (files >= 1)
        return QStringLiteral("\n(%1 files, %2 directories)").arg(files).arg(folders);
    return QStringLiteral("\n(%1 directories)").arg(folders);
}

// Returns none under the same test that showConfirmation() makes first. Past that test the
// operation is a copy or move with a destination, or a delete, and the branches below rely on
// this.
std::optional<Alert> FileOperationConfirmationDialog::confirmationAlert(
    FileOperationType operation, const QList<FileItem>& items, const std::optional<QString>& destination,
    const QString& sizeText, bool permanentDelete, QObject* parentWindow)
{
    if (answerWithoutAsking(operation, destination))
        return std::nullopt;
    Alert alert;
    alert.style = AlertStyle::informational;
    const bool one = items.size() == 1;
    // The count is checked first, so first() is not called on an empty list.
    const bool oneFolder = one && items.first().isDirectory();
    const QString count = QString::number(items.size());
    if (operation == FileOperationType::copy || operation == FileOperationType::move) {
        const QString word = buttonTitle(operation);
        alert.title = one
            ? word + QLatin1Char(' ') + DisplayName::quoted(items.first().name()) + QLatin1Char('?')
            : word + QLatin1Char(' ') + count + QStringLiteral(" items?");
        // The destination has a value here, because a copy or move without one has already
        // returned. Only its last component is shown.
        alert.informativeText = QStringLiteral("Destination: ")
            + DisplayName::shown(LocalPath::lastComponent(*destination)) + QStringLiteral("\nTotal size: ")
            + sizeText;
    } else if (permanentDelete) {
        // From here on the operation is a delete, as mkdir and rename have returned above.
        alert.style = AlertStyle::warning;
        if (one) {
            alert.title = QStringLiteral("Permanently delete ") + DisplayName::quoted(items.first().name())
                + QLatin1Char('?');
            // A single folder gets a sentence about its contents in place of a size, so a later
            // measurement finds nothing to replace in this text.
            alert.informativeText = oneFolder
                ? QStringLiteral("This directory and its contents will be permanently deleted. ")
                    + kCannotBeUndone
                : QStringLiteral("Size: ") + sizeText + QLatin1Char('\n') + kCannotBeUndone;
        } else {
            alert.title = QStringLiteral("Permanently delete ") + count + QStringLiteral(" items?");
            alert.informativeText = QStringLiteral("Total size: ") + sizeText + directoryNote(items)
                + QLatin1Char('\n') + kCannotBeUndone;
        }
    } else if (one) {
        alert.title = QStringLiteral("Move ") + DisplayName::quoted(items.first().name())
            + QStringLiteral(" to Trash?");
        alert.informativeText = oneFolder
            ? QStringLiteral("This directory and its contents will be moved to Trash.")
            : QStringLiteral("Size: ") + sizeText;
    } else {
        alert.title = QStringLiteral("Move ") + count + QStringLiteral(" items to Trash?");
        alert.informativeText = QStringLiteral("Total size: ") + sizeText + directoryNote(items);
    }
    // The confirming button must stay first: defaultButton refers to it by index 0, and
    // showConfirmation() counts only firstButtonResponse as a yes.
    alert.addButton(permanentDelete ? QStringLiteral("Delete") : buttonTitle(operation));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = parentWindow;
    AlertLetterKeys::attach(alert);
    return alert;
}

// The order is: settle what needs no question, build the alert, attach the live text, start
// measuring, ask, then cancel the measurement. The items and the destination are held by value
// across the wait; the prompter and the cache are references and must outlive the task.
QCoro::Task<bool> FileOperationConfirmationDialog::showConfirmation(
    UserPrompter& prompter, FolderSizeCache& cache, FileOperationType operation, QList<FileItem> items,
    std::optional<QString> destination, bool permanentDelete, bool sourceIsLocal, QObject* parentWindow,
    SelectionSize::FolderWalk walk)
{
    if (const auto answer = answerWithoutAsking(operation, destination))
        co_return *answer;
    const SelectionSize size(items, sourceIsLocal, cache);
    // This exact string goes into the alert and is later the search key for the measured size, so
    // both uses must keep the same value.
    const QString sizeText = size.text();
    // The alert is present here, because answerWithoutAsking() has just returned none for the same
    // arguments.
    Alert alert = *confirmationAlert(operation, items, destination, sizeText, permanentDelete, parentWindow);
    // Starts with the same words as the alert and exists before the measurement begins, so a
    // result has somewhere to go as soon as it arrives.
    alert.liveText = std::make_shared<AlertLiveText>(alert.informativeText);
    // Weakly: a result that comes after the question has gone is dropped.
    std::weak_ptr<AlertLiveText> live = alert.liveText;
    const auto measurement = size.startMeasuring(
        [live, sizeText](const QString& measured) {
            // With "Total size: calculating…" and a measured "3 MB", the text becomes "Total size:
            // 3 MB". Where the size does not occur, the text is unchanged and setText() emits
            // nothing.
            if (const auto text = live.lock())
                text->setText(text->text().replace(sizeText, measured));
        },
        std::move(walk));
    auto asking = prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    // There may be no measurement to stop, hence the check.
    if (measurement)
        measurement->cancel();
    co_return answer.response == Alert::firstButtonResponse;
}

// Common builder for the questions with a text field. The confirming button comes first because
// nameFromAnswer() accepts no other.
Alert FileOperationConfirmationDialog::nameInputAlert(const QString& title, const QString& message,
                                                      const QString& initialValue,
                                                      const QString& confirmTitle, bool selectBaseName,
                                                      QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = title;
    alert.informativeText = message;
    alert.addButton(confirmTitle);
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    // The remaining field options keep their defaults: no history, no drop-down list, not masked.
    alert.textField = AlertTextField{initialValue, selectBaseName};
    alert.parentWindow = parentWindow;
    // The alert has a text field by now, so this leaves the buttons without letters and typing
    // goes to the name.
    AlertLetterKeys::attach(alert);
    return alert;
}

// A name of blanks alone counts as no name, even when it was confirmed. Blanks inside the name
// stay.
std::optional<QString> FileOperationConfirmationDialog::nameFromAnswer(const AlertAnswer& answer)
{
    const QString name = answer.text.trimmed();
    if (answer.response != Alert::firstButtonResponse || name.isEmpty())
        return std::nullopt;
    return name;
}

Alert FileOperationConfirmationDialog::mkdirAlert(QObject* parentWindow)
{
    return nameInputAlert(QStringLiteral("Create New Directory"),
                          QStringLiteral("Enter the name for the new directory:"),
                          QStringLiteral("New Folder"), QStringLiteral("Create"), false, parentWindow);
}

Alert FileOperationConfirmationDialog::newFileAlert(QObject* parentWindow)
{
    return nameInputAlert(QStringLiteral("Create New File"),
                          QStringLiteral("Enter the name for the new file:"), QStringLiteral("untitled.txt"),
                          QStringLiteral("Create"), false, parentWindow);
}

// The title shows the name in its escaped form, but the field receives the exact name. Escaped
// text in the field would become part of the new name if the user kept it.
Alert FileOperationConfirmationDialog::renameAlert(const FileItem& item, QObject* parentWindow)
{
    return nameInputAlert(QStringLiteral("Rename ") + DisplayName::quoted(item.name()),
                          QStringLiteral("Enter the new name:"), item.name(), QStringLiteral("Rename"), true,
                          parentWindow);
}

QString FileOperationConfirmationDialog::extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a dot that starts the name (0) and a dot at its end. "a.tar.gz" has its
    // last dot at 5 and gives "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

// Compares the extensions of the old and the new name. "a.txt" to "b.TXT" is not asked about,
// "a.txt" to "b.md" is, and "a.txt" to "b" asks about removal. A name that had no extension may
// gain one without a question.
std::optional<Alert> FileOperationConfirmationDialog::extensionChangeAlert(const FileItem& item,
                                                                           const QString& newName,
                                                                           bool confirmSetting,
                                                                           QObject* parentWindow)
{
    const QString oldExtension = extensionOf(item.name());
    const QString newExtension = extensionOf(newName);
    if (!confirmSetting || item.isDirectory() || oldExtension.isEmpty()
        || oldExtension.compare(newExtension, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    Alert alert;
    alert.style = AlertStyle::warning;
    const QString oldQuoted = DisplayName::quoted(dotted(oldExtension));
    if (!newExtension.isEmpty()) {
        alert.title = QStringLiteral("Are you sure you want to change the extension from ") + oldQuoted
            + QStringLiteral(" to ") + DisplayName::quoted(dotted(newExtension)) + QLatin1Char('?');
        // "Keep" is added first in both branches, since nameAfterExtensionAnswer() reads the first
        // button as keeping the old extension.
        alert.addButton(QStringLiteral("Keep ") + DisplayName::shown(dotted(oldExtension)));
        alert.addButton(QStringLiteral("Use ") + DisplayName::shown(dotted(newExtension)));
    } else {
        alert.title
            = QStringLiteral("Are you sure you want to remove the extension ") + oldQuoted + QLatin1Char('?');
        alert.addButton(QStringLiteral("Keep ") + DisplayName::shown(dotted(oldExtension)));
        alert.addButton(QStringLiteral("Remove"));
    }
    alert.informativeText
        = QStringLiteral("If you make this change, ") + DisplayName::quoted(item.name())
        + QStringLiteral(
              " may open in a different application. You can turn this warning off in Settings > General.");
    alert.parentWindow = parentWindow;
    AlertLetterKeys::attach(alert);
    return alert;
}

// Keeping joins the new stem to the old extension: for "a.txt" renamed to "b.md" or to "b", the
// result is "b.txt". Any other response, a dismissal included, returns newName as typed.
QString FileOperationConfirmationDialog::nameAfterExtensionAnswer(const FileItem& item,
                                                                  const QString& newName,
                                                                  const AlertAnswer& answer)
{
    if (answer.response == Alert::firstButtonResponse)
        return stem(newName) + dotted(extensionOf(item.name()));
    return newName;
}

QCoro::Task<std::optional<QString>>
FileOperationConfirmationDialog::showNameInputDialog(UserPrompter& prompter, Alert alert)
{
    auto asking = prompter.ask(alert);
    const AlertAnswer answer = co_await asking;
    co_return nameFromAnswer(answer);
}

QCoro::Task<QString> FileOperationConfirmationDialog::confirmExtensionChange(UserPrompter& prompter,
                                                                             UserDefaults& defaults,
                                                                             FileItem item, QString newName,
                                                                             QObject* parentWindow)
{
    // A missing setting differs from a stored false, so the question is on by default.
    const bool confirm = defaults.boolValue(confirmExtensionChangeKey) != std::optional<bool>(false);
    const auto alert = extensionChangeAlert(item, newName, confirm, parentWindow);
    if (!alert)
        co_return newName;
    auto asking = prompter.ask(*alert);
    const AlertAnswer answer = co_await asking;
    co_return nameAfterExtensionAnswer(item, newName, answer);
}

// Asks up to two questions in turn: the new name, then the change of extension. None stands for a
// cancelled dialog, an empty name and an unchanged name alike, so callers can treat it as nothing
// to do.
QCoro::Task<std::optional<QString>> FileOperationConfirmationDialog::showRenameDialog(UserPrompter& prompter,
                                                                                      UserDefaults& defaults,
                                                                                      FileItem item,
                                                                                      QObject* parentWindow)
{
    auto asking = prompter.ask(renameAlert(item, parentWindow));
    const AlertAnswer answer = co_await asking;
    const auto typed = nameFromAnswer(answer);
    // An unchanged name ends here, before the extension question.
    if (!typed || *typed == item.name())
        co_return std::nullopt;
    auto confirming = confirmExtensionChange(prompter, defaults, item, *typed, parentWindow);
    const QString chosen = co_await confirming;
    // The second answer can restore the old name: "a.txt" typed as "a.md" with "Keep" chosen comes
    // back as "a.txt", which needs no rename.
    if (chosen == item.name())
        co_return std::nullopt;
    co_return chosen;
}
