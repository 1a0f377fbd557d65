/*
 * Asks the user through dialogs without blocking: each coroutine opens its dialog, suspends until
 * the dialog finishes and then returns the answer. Both attach the dialog to the top-level window
 * of the request's parent, when there is one.
 */
#include "Quillmast/ui/feedback/WidgetPrompter.h"

#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/ui/feedback/AlertDialog.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>

// Yields null both for a parent already destroyed and for an object that is no widget; callers
// then work without a window.
QWidget* WidgetPrompter::windowOf(const QPointer<QObject>& parent)
{
    auto* widget = qobject_cast<QWidget*>(parent.data());
    return widget ? widget->window() : nullptr;
}

QCoro::Task<AlertAnswer> WidgetPrompter::ask(Alert alert)
{
    AlertLetterKeys::attach(alert);
    QWidget* window = windowOf(alert.parentWindow);
    // Held weakly because the dialog can be deleted during the wait, for example together with its
    // parent window.
    QPointer<AlertDialog> dialog = new AlertDialog(alert, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    co_await finished;
    // Deletion on close is deferred, so the answer is still there to read.
    co_return dialog ? dialog->answer() : AlertAnswer::dismissed();
}

QCoro::Task<std::optional<QString>> WidgetPrompter::chooseFolder(FolderRequest request)
{
    QWidget* window = windowOf(request.parentWindow);
    const QString start = request.startFolder.isEmpty() ? QDir::homePath() : request.startFolder;
    QPointer<QFileDialog> dialog = new QFileDialog(window, request.title, start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    const int result = co_await finished;
    // The null test comes first, as the later ones use the dialog. Cancelling and an empty
    // selection both come back as no folder.
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}
