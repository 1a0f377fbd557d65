/*
 * Shows one of two dialogs, waits for it in a coroutine and returns what was picked, or nothing.
 * The signal handlers store the choice in locals of the suspended coroutine, which are read after
 * the dialog has finished.
 */
#include "Quillmast/ui/settings/ProgramChooser.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/ui/contextmenu/ApplicationChooser.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>

namespace {

// The awaited signal resumes the chooser's caller through the event queue,
// so the dialog may only go after that: closing it for good would drop the resumption.
template <typename Dialog> void deleteLater(const QPointer<Dialog>& dialog)
{
    // The dialog may already be gone, for instance deleted with its parent; the pointer is null
    // then.
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<std::optional<QString>> chooseFile(ProgramRequest request)
{
    QPointer<QFileDialog> files
        = new QFileDialog(request.parent, request.message, QStringLiteral("/usr/bin"));
    files->setFileMode(QFileDialog::ExistingFile);
    // AllDirs exempts folders from the name filters, so they can still be entered while only
    // *.desktop files are listed.
    files->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    files->setNameFilters(
        {QStringLiteral("Programs and desktop entries (*)"), QStringLiteral("Desktop entries (*.desktop)")});
    files->setWindowModality(Qt::WindowModal);
    // Stays empty on cancel, since fileSelected is emitted only for an accepted file.
    std::optional<QString> chosen;
    QObject::connect(files, &QFileDialog::fileSelected, files,
                     [&chosen](const QString& path) { chosen = path; });
    files->open();
    co_await qCoro(files.data(), &QDialog::finished);
    deleteLater(files);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> chooseApplication(ProgramRequest request)
{
    QPointer<ApplicationChooser> chooser
        = new ApplicationChooser(request.message, request.message, true, request.parent);
    std::optional<QString> program;
    std::optional<DesktopApplication> application;
    // Both answers are copied out on acceptance, while the dialog still exists.
    QObject::connect(chooser, &QDialog::accepted, chooser, [&program, &application, raw = chooser.data()] {
        program = raw->chosenProgram();
        application = raw->chosen();
    });
    chooser->open();
    co_await qCoro(chooser.data(), &QDialog::finished);
    deleteLater(chooser);
    // A chosen executable wins over a list entry and is returned as it is, whatever kind was
    // requested.
    if (program)
        co_return program;
    if (!application)
        co_return std::nullopt;
    // Only this kind wants the id itself; otherwise the id is turned into the path of its desktop
    // entry.
    if (request.kind == ProgramRequest::Kind::application)
        co_return application->desktopId;
    const QString id = application->desktopId;
    auto finding = onIoPool([id] { return DesktopApplications::entryPath(id); });
    co_return co_await finding;
}

}  // namespace

QCoro::Task<std::optional<QString>> ProgramChooser::choose(ProgramRequest request)
{
    if (request.kind == ProgramRequest::Kind::toolProgram)
        return chooseFile(std::move(request));
    return chooseApplication(std::move(request));
}
