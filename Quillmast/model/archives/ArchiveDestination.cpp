/*
 * Works out the path a new archive is written to and asks the user when that path is taken. choose
 * drives the rest: it refuses a name with a ".." step, probes the wanted path, shows the question,
 * and for Keep Both counts up to a free name. It returns a path or nothing and does not itself
 * write or remove a file.
 */
#include "Quillmast/model/archives/ArchiveDestination.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <QStringList>

#include <sys/stat.h>

namespace {

bool itemExists(const QString& path)
{
    // lstat looks at the entry itself, so a link whose target is gone still counts as taken.
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

}  // namespace

bool ArchiveDestination::leavesFolder(const QString& name)
{
    // Whole steps are compared: "a/../b" is refused, while "a..b" is an ordinary name.
    return name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

QString ArchiveDestination::path(const QString& folder, const QString& name, const QString& extension)
{
    return LocalPath::child(folder, name + QLatin1Char('.') + extension);
}

QString ArchiveDestination::numberedName(const QString& name, int n)
{
    // The number goes on the name before path adds the extension, so "backup" with "tar.gz"
    // becomes "backup (1).tar.gz".
    return name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
}

Alert ArchiveDestination::outsideAlert(const QString& name, const QString& folder, QObject* parentWindow)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Invalid Archive Name"),
                          QStringLiteral("The name ") + DisplayName::quoted(name)
                              + QStringLiteral(" leads out of ") + DisplayName::quoted(folder)
                              + QStringLiteral(". Choose a name without \"..\"."),
                          parentWindow);
}

Alert ArchiveDestination::takenAlert(const QString& fileName, QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("File Already Exists");
    alert.informativeText = DisplayName::quoted(fileName)
        + QStringLiteral(" already exists in the destination.\n\nWhat would you like to do?");
    // The order of these three calls carries meaning: answer counts the buttons from the first
    // one. Move a button and the cases there have to move with it.
    alert.addButton(QStringLiteral("Replace"),
                    QStringLiteral("The new archive takes the place of the file."));
    alert.addButton(QStringLiteral("Keep Both"), QStringLiteral("The new archive gets a numbered name."));
    alert.addButton(QStringLiteral("Cancel"));
    alert.parentWindow = parentWindow;
    return alert;
}

ArchiveDestination::Answer ArchiveDestination::answer(const AlertAnswer& reply)
{
    // The second button replies firstButtonResponse + 1, which gives 1 and so keepBoth. Any reply
    // other than the first two counts as cancel, so an unexpected one cannot replace a file.
    switch (reply.response - Alert::firstButtonResponse) {
    case 0: return Answer::replace;
    case 1: return Answer::keepBoth;
    default: return Answer::cancel;
    }
}

// The texts are taken by value because the coroutine uses them after it has been suspended, when
// the caller's strings may be gone.
QCoro::Task<std::optional<QString>> ArchiveDestination::choose(UserPrompter& prompter, QString folder,
                                                               QString name, QString extension,
                                                               QPointer<QObject> parentWindow)
{
    if (leavesFolder(name)) {
        auto telling = prompter.ask(outsideAlert(name, folder, parentWindow));
        co_await telling;
        co_return std::nullopt;
    }
    const QString wanted = path(folder, name, extension);
    auto probing = onIoPool([wanted] { return itemExists(wanted); });
    if (!co_await probing)
        co_return wanted;
    // The question names only the last part: for "docs/backup" as zip it shows "backup.zip".
    auto asking = prompter.ask(takenAlert(LocalPath::lastComponent(wanted), parentWindow));
    const Answer chosen = answer(co_await asking);
    // The path goes back unchanged with the old file still in place; replacing it is left to
    // whoever writes the archive.
    if (chosen == Answer::replace)
        co_return wanted;
    if (chosen == Answer::cancel)
        co_return std::nullopt;
    auto numbering = onIoPool([folder, name, extension] {
        // Runs on the I/O pool as one job, since each step probes the disk. With "backup (1).zip"
        // taken and "backup (2).zip" free, it stops at n = 2.
        for (int n = 1;; ++n) {
            const QString candidate = path(folder, numberedName(name, n), extension);
            if (!itemExists(candidate))
                return candidate;
        }
    });
    co_return co_await numbering;
}
