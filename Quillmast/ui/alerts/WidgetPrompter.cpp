/*
 * Puts questions on screen as dialogs and suspends the asking coroutine until they close. Both
 * requests take the same path: find the asking window, build a dialog that deletes itself on
 * close, and await openAndWait(). Its callback copies the result into a coroutine local, because
 * the dialog may be gone on resuming.
 */
#include "Quillmast/ui/alerts/WidgetPrompter.h"

#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/alerts/DialogWait.h"
#include "Quillmast/ui/alerts/FolderChooser.h"
#include "TessalCore/platform/AppPaths.h"

WidgetPrompter& WidgetPrompter::shared()
{
    static WidgetPrompter prompter;
    return prompter;
}

QWidget* WidgetPrompter::windowOf(const QPointer<QObject>& parent)
{
    auto* widget = qobject_cast<QWidget*>(parent.data());
    return widget ? widget->window() : nullptr;
}

QCoro::Task<AlertAnswer> WidgetPrompter::ask(Alert alert)
{
    AlertLetterKeys::attach(alert);
    QWidget* window = windowOf(alert.parentWindow);
    auto* dialog = new AlertDialog(alert, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Remains the answer if the dialog is destroyed without finishing, since the callback does not
    // run then.
    AlertAnswer answer = AlertAnswer::dismissed();
    auto waiting = openAndWait(dialog, [dialog, &answer](int) { answer = dialog->answer(); });
    co_await waiting;
    co_return answer;
}

QCoro::Task<std::optional<QString>> WidgetPrompter::chooseFolder(FolderRequest request)
{
    QWidget* window = windowOf(request.parentWindow);
    const QString start = request.startFolder.isEmpty() ? AppPaths::homeDir() : request.startFolder;
    auto* dialog = new FolderChooser(request.title, QStringLiteral("Choose"), start, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    std::optional<QString> chosen;
    auto waiting = openAndWait(dialog, [dialog, &chosen](int result) {
        // A cancelled dialog also finishes, so without this test its folder would count as chosen.
        if (result == QDialog::Accepted)
            chosen = dialog->folder();
    });
    co_await waiting;
    co_return chosen;
}
