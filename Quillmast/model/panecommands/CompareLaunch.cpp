/*
 * Compares two files chosen from the panes. compareSelectedFiles asks choosePair for the two sides
 * or a refusal text, has localPathOf turn each side into a local path, downloading where needed,
 * and hands both paths to launchCompare. That method shows the built-in diff or starts an external
 * tool on a worker, and falls back to offerBuiltInDiff when the tool cannot be used. The steps are
 * coroutines, so this object may be gone after a co_await; a QPointer is checked before members
 * are used again.
 */
#include "Quillmast/model/panecommands/CompareLaunch.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/diff/CompareCopies.h"
#include "Quillmast/model/diff/CompareTool.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/DetachedLaunch.h"

namespace {

const QString kVisualDiff = QStringLiteral("Visual Diff");

// The pane's only marked item, else its cursor item.
std::optional<FileItem> fileFromPane(const PaneManager& pane)
{
    const QList<FileItem> selected = pane.selectedItems();
    if (selected.size() == 1)
        return selected.first();
    return pane.cursorItem();
}

}  // namespace

CompareLaunch::CompareLaunch(DualPaneController& panes, Services services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void CompareLaunch::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::compareFiles, [this](const CommandContext&) { compareSelectedFiles(); });
}

// Marked files in the active pane take precedence; failing that, one file from each pane is used.
// When neither gives a pair, the refusal depends on what was marked.
std::variant<CompareLaunch::Pair, QString> CompareLaunch::choosePair(const DualPaneController& panes)
{
    PaneManager& active = panes.activePaneManager();
    PaneManager& other = panes.inactivePaneManager();
    const QList<FileItem> marked = active.selectedItems();
    QList<FileItem> files;
    for (const FileItem& item : marked) {
        // Marked folders are skipped rather than refused, so a folder and two files still make a
        // pair. The count of marked is kept for choosing the refusal below.
        if (!item.isDirectory())
            files.append(item);
    }
    // A third and later marked file is ignored.
    if (files.size() >= 2)
        return Pair{{files.at(0), active.provider(), &active}, {files.at(1), active.provider(), &active}};
    // At most one file is marked in the active pane from here on. If a folder is marked beside it,
    // fileFromPane sees two marks and takes the cursor item.
    const std::optional<FileItem> a = fileFromPane(active);
    const std::optional<FileItem> b = fileFromPane(other);
    // One path on two file systems names two files.
    const bool sameFileSystem
        = active.provider() == other.provider() || (active.isLocalProvider() && other.isLocalProvider());
    // Two local panes count as one file system even with separate provider objects. Both showing
    // "/home/a.txt" is therefore one item and no pair, while the same path on a server and on this
    // computer is a valid pair.
    const bool sameItem = a && b && a->path() == b->path() && sameFileSystem;
    if (a && b && !a->isDirectory() && !b->isDirectory() && !sameItem) {
        const Side fromActive{*a, active.provider(), &active};
        const Side fromOther{*b, other.provider(), &other};
        // The sides follow the screen, not the focus: the left pane's file is shown left whichever
        // pane is active.
        if (active.side() == PaneSide::left)
            return Pair{fromActive, fromOther};
        return Pair{fromOther, fromActive};
    }
    if (files.size() == 1)
        return QStringLiteral("Only one file is selected. Select a second file in the same pane (Space or "
                              "Ctrl+click), or place a cursor on a file in the other pane.");
    // No file is marked at this point, so a smaller count means that all marks were folders.
    if (files.size() < marked.size())
        return QStringLiteral("Folders can't be compared visually — select two files.");
    return QStringLiteral(
        "Select two files in one pane (Space or Ctrl+click), or place a cursor on a file in "
        "each pane, then compare.");
}

QCoro::Task<> CompareLaunch::compareSelectedFiles()
{
    QPointer<CompareLaunch> self(this);
    const auto choice = choosePair(m_panes);
    if (const QString* refusal = std::get_if<QString>(&choice)) {
        auto telling = FileCommandRoutines::tell(
            *m_services.prompter,
            Alert::message(AlertStyle::warning, kVisualDiff, *refusal, m_services.window));
        co_await telling;
        co_return;
    }
    const Pair pair = std::get<Pair>(choice);
    // The files are fetched one after the other; if the left one fails, the right one is not
    // requested.
    auto fetchingLeft = localPathOf(pair.left);
    const std::optional<QString> left = co_await fetchingLeft;
    // An empty path needs no message here, because localPathOf has already shown the failure.
    if (!self || !left)
        co_return;
    auto fetchingRight = localPathOf(pair.right);
    const std::optional<QString> right = co_await fetchingRight;
    if (!self || !right)
        co_return;
    auto launching = launchCompare(*left, *right);
    co_await launching;
}

// The side is taken by value so that it stays valid in the coroutine across its suspensions. An
// empty result means that the download failed and the user was told, or that this object is gone.
QCoro::Task<std::optional<QString>> CompareLaunch::localPathOf(Side side)
{
    QPointer<CompareLaunch> self(this);
    if (side.pane->isLocalProvider())
        co_return side.item.path();
    // A mounted server file that resolves to a local path is used in place; one that does not
    // resolve falls through to the download.
    if (const MountBackedProvider* mounted = MountBackedProvider::of(side.provider.get())) {
        if (const std::optional<QString> local = mounted->resolvedLocalPath(side.item.path()))
            co_return *local;
    }
    // C++ forbids co_await inside a catch handler, so the exception is stored here and reported
    // after the try block.
    std::exception_ptr failure;
    QString localPath;
    try {
        const QString root = m_services.tempFolder.isEmpty() ? AppPaths::tempRoot() : m_services.tempFolder;
        // A server's name is cut to one safe component before it names a local file.
        auto preparing = onIoPool([root, name = side.item.name()] {
            return RemoteNames::localChild(CompareCopies::makeFolder(root), name);
        });
        localPath = co_await preparing;
        // The folder was made on a worker, so this object must be checked before its transfer
        // service is used.
        if (!self)
            co_return std::nullopt;
        ItemTransferRequest request;
        request.item = side.item;
        request.destPath = localPath;
        request.sourceProvider = side.provider;
        // Rooted at "/" because destPath is a full local path.
        request.destProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
        request.sizeHint = side.item.size();
        auto downloading = m_services.transfer->performCrossProviderCopy(request);
        co_await downloading;
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers both ways out of the try block, as this object may also have been destroyed during a
    // copy that then failed.
    if (!self)
        co_return std::nullopt;
    if (failure) {
        auto telling = FileCommandRoutines::tell(
            *m_services.prompter,
            Alert::message(AlertStyle::warning, QStringLiteral("Cannot Compare"),
                           QStringLiteral("Could not download ") + DisplayName::quoted(side.item.name())
                               + QStringLiteral(".\n\nError: ")
                               + DisplayName::shown(FileOperationErrorDialog::fullText(failure)),
                           m_services.window));
        co_await telling;
        co_return std::nullopt;
    }
    co_return localPath;
}

// The texts and paths are taken by value because they are needed after the user has answered.
QCoro::Task<> CompareLaunch::offerBuiltInDiff(QString title, QString text, QString left, QString right)
{
    QPointer<CompareLaunch> self(this);
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = title;
    alert.informativeText = text;
    // The order matters: the check below compares with the first button's response, and
    // defaultButton 0 refers to this button too.
    alert.addButton(QStringLiteral("Use Visual Diff"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = m_services.window;
    auto asking = m_services.prompter->ask(alert);
    const AlertAnswer answer = co_await asking;
    // The callback is tested because calling an empty std::function throws.
    if (self && answer.response == Alert::firstButtonResponse && m_services.showBuiltInDiff)
        m_services.showBuiltInDiff(left, right);
}

QCoro::Task<> CompareLaunch::launchCompare(QString left, QString right)
{
    const std::optional<CompareTool> tool
        = compareToolFromRaw(m_services.defaults->string(CompareTools::compareToolKey).value_or(QString()));
    // A stored value that names no known tool is treated like the built-in choice.
    if (!tool || *tool == CompareTool::builtIn) {
        if (m_services.showBuiltInDiff)
            m_services.showBuiltInDiff(left, right);
        co_return;
    }
    QString program;
    QStringList arguments;
    QString startName;
    if (*tool == CompareTool::custom) {
        const QString command
            = m_services.defaults->string(CompareTools::customCommandKey).value_or(QString()).trimmed();
        // The text was trimmed, so a command of nothing but spaces counts as missing too.
        if (command.isEmpty()) {
            auto offering = offerBuiltInDiff(
                QStringLiteral("No custom compare command"),
                QStringLiteral(
                    "Enter one in Settings > External Tools, using {left} and {right} for the two files."),
                left, right);
            co_await offering;
            co_return;
        }
        // A custom command is run through the shell, so the start check further down concerns
        // /bin/sh itself, not the programs that the command names.
        program = QStringLiteral("/bin/sh");
        arguments = CompareTools::customShellArguments(command, left, right);
        startName = CompareTools::displayName(*tool);
    } else {
        const QString name = CompareTools::displayName(*tool);
        const QString searchPath
            = m_services.searchPath.isEmpty() ? qEnvironmentVariable("PATH") : m_services.searchPath;
        // Looked up before starting, so that a missing tool gets its own message instead of a
        // general start failure.
        const std::optional<QString> path = CompareTools::commandLinePath(*tool, searchPath);
        if (!path) {
            auto offering = offerBuiltInDiff(
                name + QStringLiteral(" isn’t installed"),
                QStringLiteral("Its command-line tool (") + CompareTools::commandName(*tool)
                    + QStringLiteral(") wasn’t found. Install it, or pick another compare tool in Settings > "
                                     "External Tools."),
                left, right);
            co_await offering;
            co_return;
        }
        program = *path;
        // Pane paths are absolute, so no file name can pass for an option.
        arguments = {left, right};
        startName = name + QStringLiteral(" (") + CompareTools::commandName(*tool) + QLatin1Char(')');
    }
    // Taken this late because the earlier branches use no member after their co_await.
    QPointer<CompareLaunch> self(this);
    // The worker gets copies of the launcher, program and arguments, so it does not depend on this
    // object staying alive.
    auto starting = onIoPool([launch = m_services.launch, program, arguments]() -> QString {
        try {
            if (launch)
                launch(program, arguments);
            else
                DetachedLaunch::start(program, arguments);
            // Empty text stands for success; an exception is turned into text on the worker and
            // reported below on resumption.
            return {};
        } catch (...) {
            return FileOperationErrorDialog::fullText(std::current_exception());
        }
    });
    const QString failure = co_await starting;
    // The paths are still at hand, so a tool that fails to start leads to the offer of the
    // built-in diff for the same two files.
    if (self && !failure.isEmpty()) {
        auto offering = offerBuiltInDiff(startName + QStringLiteral(" couldn’t start"),
                                         DisplayName::shown(failure), left, right);
        co_await offering;
    }
}
