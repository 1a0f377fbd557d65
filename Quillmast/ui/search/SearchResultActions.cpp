/*
 * Runs the commands of the results table's context menu, and two of them from the keyboard too, on
 * the hit in the clicked or current row. The row is resolved against the engine's results, which
 * tells a local file from one on a server or inside an archive: local hits go to the desktop
 * functions, clipboard, trash or mover, while the others open through a fetched copy. prepare()
 * must get the row before the menu is shown, as it stores the row and enables the items. Commands
 * that wait read their hit first and check afterwards that this object still exists. A successful
 * move or trash removes the hit from the engine and refreshes the window.
 */
#include "Quillmast/ui/search/SearchResultActions.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/items/ItemInfoCommand.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "Quillmast/model/search/ArchiveSearchProvider.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/model/search/SearchLog.h"
#include "Quillmast/ui/alerts/FolderChooser.h"
#include "Quillmast/ui/clipboard/MimeDataFormats.h"
#include "Quillmast/ui/contextmenu/ApplicationChooser.h"
#include "Quillmast/ui/files/DesktopReveal.h"
#include "Quillmast/ui/search/FullSearchWindow.h"
#include "TessalCore/archive/ArchiveProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/trash/Trash.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>

namespace {

// Works on the string alone: "/src/main.c" gives "/src", while "/main.c" (slash at 0) and "main.c"
// (no slash, -1) both give "/".
QString containingFolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The pointer is null when the dialog was already destroyed with its parent. Deletion is deferred
// because the caller resumes from the dialog's own finished signal, where deleting it at once
// would pull it from under its running code.
template <typename Dialog> void dispose(const QPointer<Dialog>& dialog)
{
    if (dialog)
        dialog->deleteLater();
}

// Gives the chosen application's desktop id, or nothing when the dialog is cancelled or accepted
// without a choice. The accepted handler writes into this coroutine's local, so the chooser must
// not outlive the wait in a usable state.
QCoro::Task<std::optional<QString>> chooseApplicationWithDialog(QWidget* parent, QString name)
{
    QPointer<ApplicationChooser> chooser = new ApplicationChooser(name, parent);
    std::optional<QString> desktopId;
    QObject::connect(chooser, &QDialog::accepted, chooser, [&desktopId, raw = chooser.data()] {
        if (const std::optional<DesktopApplication> application = raw->chosen())
            desktopId = application->desktopId;
    });
    chooser->open();
    co_await qCoro(chooser.data(), &QDialog::finished);
    dispose(chooser);
    co_return desktopId;
}

// False means the user chose nothing and nothing was started. True says only that the opener was
// called, not that the application came up.
QCoro::Task<bool> openWithChosenApplication(QWidget* parent, QString path)
{
    // The dialog is given the last path section: "/home/a/b.txt" shows as "b.txt".
    auto choosing = chooseApplicationWithDialog(parent, path.section(QLatin1Char('/'), -1));
    const std::optional<QString> desktopId = co_await choosing;
    if (!desktopId)
        co_return false;
    DesktopOpener::system().openWithApp(*desktopId, path);
    co_return true;
}

// Stays empty unless the chooser reports a folder before it finishes, so callers treat an empty
// result as a cancelled move.
QCoro::Task<std::optional<QString>> chooseFolderWithDialog(QWidget* parent)
{
    QPointer<FolderChooser> chooser = new FolderChooser(QStringLiteral("Choose destination folder"),
                                                        QStringLiteral("Move Here"), QDir::homePath(), parent);
    std::optional<QString> chosen;
    QObject::connect(chooser, &FolderChooser::folderChosen, chooser,
                     [&chosen](const QString& folder) { chosen = folder; });
    chooser->open();
    co_await qCoro(chooser.data(), &QDialog::finished);
    dispose(chooser);
    co_return chosen;
}

void warnWithBox(QWidget* parent, const QString& message, const QString& details)
{
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, parent);
    // Keeps characters such as "<" in the message, which may come from a file name, from being
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(details);
    box.exec();
}

void showInfoBox(QWidget* parent, const FileItem& item)
{
    const Alert alert = ItemInfoCommand::singleItemAlert(item, item.path());
    QMessageBox box(QMessageBox::Information, alert.title, alert.title, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(alert.informativeText);
    box.exec();
}

}  // namespace

// The results table must already exist, since the shortcuts are attached to it here. The window is
// the parent of both this object and the menu, so they go when it goes.
SearchResultActions::SearchResultActions(FullSearchWindow& window)
    : QObject(&window)
    , m_window(window)
    , m_menu(new QMenu(QStringLiteral("Results"), &window))
    , m_desktop(systemDesktop())
{
    // The flag after the work marks a command that needs a file of this computer. Open and Open
    // With pass false because prepare() decides on them separately: they can also work on a copy.
    add(QStringLiteral("Open"), [this] { openSelected(); }, false);
    add(QStringLiteral("Open With..."), [this] { openWithSelected(); }, false);
    m_menu->addSeparator();
    add(QStringLiteral("Go to Folder"), [this] { goToFolder(); }, false);
    add(QStringLiteral("Show in File Manager"), [this] { revealSelected(); }, true);
    m_menu->addSeparator();
    add(QStringLiteral("Copy"), [this] { copySelected(); }, true, QKeySequence(Qt::CTRL | Qt::Key_C));
    // Kept apart because this item also depends on a mover having been set, which the local-only
    // list can't express.
    m_moveAction = add(QStringLiteral("Move To..."), [this] { moveSelected(); }, true);
    m_menu->addSeparator();
    add(QStringLiteral("Move to Trash"), [this] { trashSelected(); }, true);
    m_menu->addSeparator();
    add(QStringLiteral("Copy Path"), [this] { copyPath(); }, false);
    add(QStringLiteral("Get Info"), [this] { getInfo(); }, true, QKeySequence(Qt::CTRL | Qt::Key_I));
    addKey(QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copySelected(); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_I), [this] { getInfo(); });
}

void SearchResultActions::addKey(const QKeySequence& keys, std::function<void()> work)
{
    // The menu's items only show their keys; the table takes them and acts
    // on its selected row.
    auto* shortcut = new QAction(m_window.resultsTable());
    shortcut->setShortcut(keys);
    // Fires only while the table itself has the focus, so Ctrl+C in the search field still copies
    // the field's text.
    shortcut->setShortcutContext(Qt::WidgetShortcut);
    m_window.resultsTable()->addAction(shortcut);
    connect(shortcut, &QAction::triggered, this, [this, work = std::move(work)] {
        // Forgets the row of the last context menu, so the current row counts. Otherwise, after a
        // right click on row 2 and a move to row 5, Ctrl+C would still copy row 2.
        m_clickedRow = -1;
        work();
    });
}

// The functions are matched to Desktop's fields by position, so the order here must follow their
// declaration.
SearchResultActions::Desktop SearchResultActions::systemDesktop()
{
    return Desktop{
        [](const QString& path) { DesktopOpener::system().openWithDefaultApp(path); },
        openWithChosenApplication,
        chooseApplicationWithDialog,
        [](const QString& path) { revealInDesktop(path); },
        chooseFolderWithDialog,
        warnWithBox,
        showInfoBox,
    };
}

// With null, opensAsCopy() turns false and hits on a server or in an archive can't be opened.
void SearchResultActions::setCopyOpener(FileOpener* opener)
{
    m_copyOpener = opener;
}

// The text doubles as the key by which action() finds the item again, so renaming an item means
// changing its lookups too.
QAction* SearchResultActions::add(const QString& text, std::function<void()> work, bool localOnly,
                                  const QKeySequence& keys)
{
    QAction* action = m_menu->addAction(text);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, std::move(work));
    if (localOnly)
        m_localOnly.append(action);
    return action;
}

// Matches the exact text and gives null when there is none. prepare() uses the result unchecked,
// so its texts must equal those added in the constructor.
QAction* SearchResultActions::action(const QString& text) const
{
    for (QAction* action : m_menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A negative row leaves the choice to the table's current row. The loop sets the general rule and
// the lines after it override three items, so the order matters: for a server's file without a
// copy opener the loop enables Open, then opens turns it off again.
void SearchResultActions::prepare(int row)
{
    m_clickedRow = row;
    const std::optional<Hit> hit = selectedHit();
    for (QAction* action : m_menu->actions())
        action->setEnabled(hit.has_value() && (hit->local || !m_localOnly.contains(action)));
    // A server's or an archive's file opens only as its copy, never as the
    // local file of the same name.
    const bool opens = hit && (hit->local || opensAsCopy(*hit));
    action(QStringLiteral("Open"))->setEnabled(opens);
    action(QStringLiteral("Open With..."))->setEnabled(opens);
    m_moveAction->setEnabled(hit && hit->local && m_move);
}

// Table rows index the engine's results directly, so both must keep the same order. A row outside
// the results, such as 5 when there are 5, gives no hit.
std::optional<SearchResultActions::Hit> SearchResultActions::selectedHit() const
{
    const int row = m_clickedRow >= 0 ? m_clickedRow : m_window.resultsTable()->currentRow();
    const std::vector<SearchResult>& results = m_window.searchEngine().results();
    if (row < 0 || std::size_t(row) >= results.size())
        return std::nullopt;
    const SearchResult& result = results[std::size_t(row)];
    // Asked before the server check: an entry of an archive on this computer is not a local file
    // itself and must not be passed to commands that take a local path.
    const std::optional<SearchEngine::ArchiveLocation> archive = m_window.searchEngine().archiveLocation(result);
    if (archive)
        return Hit{result.item(), false, archive->archivePath, archive->entryPath};
    return Hit{result.item(), !m_window.searchesServer(), {}, {}};
}

// Folders are left out, as only a single file is fetched and opened.
bool SearchResultActions::opensAsCopy(const Hit& hit) const
{
    return !hit.local && !hit.item.isDirectory() && m_copyOpener;
}

// The copy is opened without waiting for it: the coroutine starts at once and runs on after its
// task is dropped. That is why openCopy() takes the hit by value.
void SearchResultActions::openSelected()
{
    const std::optional<Hit> hit = selectedHit();
    if (hit && hit->local)
        m_desktop.open(hit->item.path());
    else if (hit && opensAsCopy(*hit))
        openCopy(*hit, std::nullopt);
}

QCoro::Task<> SearchResultActions::openWithSelected()
{
    const std::optional<Hit> hit = selectedHit();
    if (hit && hit->local) {
        auto choosing = m_desktop.openWith(&m_window, hit->item.path());
        co_await choosing;
        co_return;
    }
    if (!hit || !opensAsCopy(*hit))
        co_return;
    // The window can be closed while the chooser is open, which destroys this object; the guard is
    // checked before any member is used again.
    QPointer<SearchResultActions> self(this);
    auto choosing = m_desktop.chooseApplication(&m_window, hit->item.name());
    const std::optional<QString> desktopId = co_await choosing;
    if (!self || !desktopId)
        co_return;
    auto opening = openCopy(*hit, desktopId);
    co_await opening;
}

// An empty desktopId means the default application. The opener and provider are taken from the
// members before the first wait, because this object may be gone after it.
QCoro::Task<> SearchResultActions::openCopy(Hit hit, std::optional<QString> desktopId)
{
    QPointer<SearchResultActions> self(this);
    const QPointer<FileOpener> opener = m_copyOpener;
    std::shared_ptr<TessalProvider> provider = m_window.searchProvider();
    FileItem item = hit.item;
    const bool inArchive = !hit.archivePath.isEmpty();
    if (inArchive) {
        // The archive's provider knows its files by their path inside the archive, such as
        // "/src/main.c", not by the path the hit is listed under.
        item.setPath(hit.entryPath);
        std::exception_ptr failure;
        try {
            // The archive's own provider, as the search read it: without a password.
            auto connecting = onIoPool([archivePath = hit.archivePath, tools = m_archiveTools] {
                // Runs on a pool thread with its own copies of the path and tools, so it doesn't
                // touch this object. A missing provider is thrown as an error to end in the same
                // alert as a failed connect().
                std::shared_ptr<TessalProvider> archive = ArchiveSearchProvider::createProvider(archivePath, tools);
                if (!archive)
                    throw TessalError::providerNotAvailable();
                archive->connect();
                return archive;
            });
            provider = co_await connecting;
        } catch (...) {
            // Kept until after the check below, since the alert needs the window and the window
            // may have closed while connecting.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            const Alert alert = FileOpener::failedAlert(item.name(), UserFacingError::of(failure).description);
            m_desktop.warn(&m_window, alert.title, alert.informativeText);
            co_return;
        }
    }
    // The opener may have been destroyed during the connecting; then nothing is opened, but the
    // archive is still disconnected below.
    if (opener && provider) {
        auto opening = desktopId ? opener->openFileWithApp(item, provider, *desktopId)
                                 : opener->openFileWithDefaultApp(item, provider);
        co_await opening;
    }
    // Only the provider made above is disconnected; a server's provider is shared with the window
    // and stays connected. This comes after the opening was awaited, because the copy is read
    // through it, and the job's own reference keeps the provider alive until it is done.
    if (inArchive && provider)
        ioPool()->start([provider] {
            try {
                provider->disconnect();
            } catch (...) {
                qCDebug(lcSearch) << "the archive copy did not disconnect:"
                                  << UserFacingError::ofCurrent().description;
                // Nothing is left to tell: the copy was made or its failure shown.
            }
        });
}

// Works for local, server and archive hits alike. Taking a path back closes the window, so nothing
// of it is used afterwards.
void SearchResultActions::goToFolder()
{
    const int row = m_clickedRow >= 0 ? m_clickedRow : m_window.resultsTable()->currentRow();
    const std::vector<SearchResult>& results = m_window.searchEngine().results();
    if (row < 0 || std::size_t(row) >= results.size())
        return;
    const SearchResult& result = results[std::size_t(row)];
    const std::optional<SearchEngine::ArchiveLocation> archive = m_window.searchEngine().archiveLocation(result);
    if (!archive) {
        m_window.takeBack(containingFolderOf(result.item().path()));
        return;
    }
    // The archive's root has no folder inside the archive above it: the
    // pane shows the archive's folder with the cursor on the archive.
    const QString folder = containingFolderOf(archive->entryPath);
    // Entry "/main.c" has the folder "/" and leads to the archive file itself; "/src/main.c" leads
    // to "/src" inside the archive.
    if (folder == QLatin1String("/"))
        m_window.takeBack(archive->archivePath);
    else
        m_window.takeBackFromArchive(archive->archivePath, folder);
}

void SearchResultActions::revealSelected()
{
    if (const std::optional<Hit> hit = selectedHit(); hit && hit->local)
        m_desktop.reveal(hit->item.path());
}

void SearchResultActions::copySelected()
{
    // Local hits only: the path of a server's file on the clipboard would name some file of this
    // computer instead.
    if (const std::optional<Hit> hit = selectedHit(); hit && hit->local)
        QApplication::clipboard()->setMimeData(
            MimeDataFormats::toMimeData(ClipboardCodec::encodeLocal({hit->item.path()}, false)));
}

// The hit leaves the list only when the mover reports at least one path reached; a cancelled
// chooser or an empty report keeps it.
QCoro::Task<> SearchResultActions::moveSelected()
{
    const std::optional<Hit> hit = selectedHit();
    if (!hit || !hit->local || !m_move)
        co_return;
    QPointer<SearchResultActions> self(this);
    auto choosing = m_desktop.chooseFolder(&m_window);
    const std::optional<QString> folder = co_await choosing;
    if (!self || !folder)
        co_return;
    auto moving = m_move(hit->item, *folder);
    const QStringList reached = co_await moving;
    if (self && !reached.isEmpty())
        removeHit(hit->item.path());
}

QCoro::Task<> SearchResultActions::trashSelected()
{
    const std::optional<Hit> hit = selectedHit();
    if (!hit || !hit->local)
        co_return;
    QPointer<SearchResultActions> self(this);
    const QString path = hit->item.path();
    // Done on the pool so that a slow disk doesn't block the window. The job holds its own copy of
    // the path.
    auto trashing = onIoPool([path] { Trash::moveToTrash(path); });
    std::exception_ptr failure;
    try {
        co_await trashing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed trash keeps the hit listed, as the file is still taken to be where it was.
    if (failure)
        m_desktop.warn(&m_window, QStringLiteral("Trash Failed"), LocalFailure::description(failure));
    else
        removeHit(path);
}

void SearchResultActions::copyPath()
{
    if (const std::optional<Hit> hit = selectedHit())
        QApplication::clipboard()->setText(hit->item.path());
}

void SearchResultActions::getInfo()
{
    if (const std::optional<Hit> hit = selectedHit(); hit && hit->local)
        m_desktop.showInfo(&m_window, hit->item);
}

// Looks the hit up by path, not by its earlier row, because the results may have changed while the
// move or trash ran. A path no longer listed is ignored.
void SearchResultActions::removeHit(const QString& path)
{
    SearchEngine& engine = m_window.searchEngine();
    const std::vector<SearchResult>& results = engine.results();
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].item().path() == path) {
            // Changes the very list being walked, so the loop must end here. Only the first hit
            // with this path is removed.
            engine.removeResult(i);
            m_window.updateUI();
            return;
        }
    }
}
