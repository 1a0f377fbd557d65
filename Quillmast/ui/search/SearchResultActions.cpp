#include "Quillmast/ui/search/SearchResultActions.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/items/ItemInfoCommand.h"
#include "Quillmast/model/platform/DesktopApplications.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/ui/clipboard/MimeDataFormats.h"
#include "Quillmast/ui/contextmenu/ApplicationChooser.h"
#include "Quillmast/ui/feedback/FolderChooser.h"
#include "Quillmast/ui/files/DesktopReveal.h"
#include "Quillmast/ui/search/FullSearchWindow.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/trash/Trash.h"

#include <QCoro/QCoroSignal>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>

namespace {

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

template <typename Dialog> void dispose(const QPointer<Dialog>& dialog)
{
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<bool> openWithChosenApplication(QWidget* parent, QString path)
{
    QPointer<ApplicationChooser> chooser = new ApplicationChooser(path.section(QLatin1Char('/'), -1), parent);
    std::optional<DesktopApplication> application;
    QObject::connect(chooser, &QDialog::accepted, chooser,
                     [&application, raw = chooser.data()] { application = raw->chosen(); });
    chooser->open();
    co_await qCoro(chooser.data(), &QDialog::finished);
    dispose(chooser);
    if (!application)
        co_return false;
    DesktopOpener::system().openWithApp(application->desktopId, path);
    co_return true;
}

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

SearchResultActions::SearchResultActions(FullSearchWindow& window)
    : QObject(&window)
    , m_window(window)
    , m_menu(new QMenu(QStringLiteral("Results"), &window))
    , m_desktop(systemDesktop())
{
    add(QStringLiteral("Open"), [this] { openSelected(); }, false);
    add(QStringLiteral("Open With..."), [this] { openWithSelected(); }, true);
    m_menu->addSeparator();
    add(QStringLiteral("Go to Folder"), [this] { goToFolder(); }, false);
    add(QStringLiteral("Show in File Manager"), [this] { revealSelected(); }, true);
    m_menu->addSeparator();
    add(QStringLiteral("Copy"), [this] { copySelected(); }, true, QKeySequence(Qt::CTRL | Qt::Key_C));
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
    shortcut->setShortcutContext(Qt::WidgetShortcut);
    m_window.resultsTable()->addAction(shortcut);
    connect(shortcut, &QAction::triggered, this, [this, work = std::move(work)] {
        m_clickedRow = -1;
        work();
    });
}

SearchResultActions::Desktop SearchResultActions::systemDesktop()
{
    return Desktop{
        [](const QString& path) { DesktopOpener::system().openWithDefaultApp(path); },
        openWithChosenApplication,
        [](const QString& path) { revealInDesktop(path); },
        chooseFolderWithDialog,
        warnWithBox,
        showInfoBox,
    };
}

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

QAction* SearchResultActions::action(const QString& text) const
{
    for (QAction* action : m_menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void SearchResultActions::prepare(int row)
{
    m_clickedRow = row;
    const std::optional<Hit> hit = selectedHit();
    for (QAction* action : m_menu->actions())
        action->setEnabled(hit.has_value() && (hit->local || !m_localOnly.contains(action)));
    // Open needs a file of this computer too: a server's or an archive's
    // hit is never opened as the local file of the same name.
    action(QStringLiteral("Open"))->setEnabled(hit && hit->local);
    m_moveAction->setEnabled(hit && hit->local && m_move);
}

std::optional<SearchResultActions::Hit> SearchResultActions::selectedHit() const
{
    const int row = m_clickedRow >= 0 ? m_clickedRow : m_window.resultsTable()->currentRow();
    const std::vector<SearchResult>& results = m_window.searchEngine().results();
    if (row < 0 || std::size_t(row) >= results.size())
        return std::nullopt;
    const SearchResult& result = results[std::size_t(row)];
    const bool inArchive = m_window.searchEngine().archiveLocation(result).has_value();
    return Hit{result.item(), !m_window.searchesServer() && !inArchive};
}

void SearchResultActions::openSelected()
{
    if (const std::optional<Hit> hit = selectedHit(); hit && hit->local)
        m_desktop.open(hit->item.path());
}

QCoro::Task<> SearchResultActions::openWithSelected()
{
    const std::optional<Hit> hit = selectedHit();
    if (!hit || !hit->local)
        co_return;
    auto choosing = m_desktop.openWith(&m_window, hit->item.path());
    co_await choosing;
}

void SearchResultActions::goToFolder()
{
    const int row = m_clickedRow >= 0 ? m_clickedRow : m_window.resultsTable()->currentRow();
    const std::vector<SearchResult>& results = m_window.searchEngine().results();
    if (row < 0 || std::size_t(row) >= results.size())
        return;
    const SearchResult& result = results[std::size_t(row)];
    // An archive's entry has no folder on disk: the pane shows the
    // archive's folder with the cursor on the archive.
    const std::optional<SearchEngine::ArchiveLocation> archive = m_window.searchEngine().archiveLocation(result);
    m_window.takeBack(archive ? archive->archivePath : folderOf(result.item().path()));
}

void SearchResultActions::revealSelected()
{
    if (const std::optional<Hit> hit = selectedHit(); hit && hit->local)
        m_desktop.reveal(hit->item.path());
}

void SearchResultActions::copySelected()
{
    if (const std::optional<Hit> hit = selectedHit(); hit && hit->local)
        QApplication::clipboard()->setMimeData(
            MimeDataFormats::toMimeData(ClipboardCodec::encodeLocal({hit->item.path()}, false)));
}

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
    auto trashing = onIoPool([path] { Trash::moveToTrash(path); });
    std::exception_ptr failure;
    try {
        co_await trashing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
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

void SearchResultActions::removeHit(const QString& path)
{
    SearchEngine& engine = m_window.searchEngine();
    const std::vector<SearchResult>& results = engine.results();
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].item().path() == path) {
            engine.removeResult(i);
            m_window.updateUI();
            return;
        }
    }
}
