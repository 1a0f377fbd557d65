/*
 * Asks for a new mode for the chosen items and applies it, through a server's own chmod or on the
 * local disk. showPermissionsDialog leads the run: request gathers the starting values on the I/O
 * pool, the dialog answers, and applyPermissions makes the changes on the pool, refreshes the pane
 * and tells the failures. Local recursion works from open folder descriptors instead of full
 * paths, so renaming or swapping a folder on the way cannot redirect it. The coroutines test self
 * after a wait before they use members again, since the command may be destroyed meanwhile.
 */
#include "Quillmast/model/items/PermissionsCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/columns/AccountNames.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/items/PermissionsPrompter.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/ChmodAbility.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        // A failed open is held as a negative number, which callers test through get and which
        // must not be closed.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and by then the number could belong to another
    // open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads errno, so it must directly follow the failed call, before another call can overwrite it.
[[noreturn]] void fail(const QString& path)
{
    throw PlatformException(PlatformError::fromErrno(errno, path));
}

// Sets the mode of the entry name of the folder open at folderFd, unless it
// is a link. The entry is held open while its mode changes, so a link put
// in its place meanwhile is never followed.
void changeEntry(int folderFd, const char* name, quint16 mode, const QString& path)
{
    // O_PATH needs no read right on the entry itself, so files the user cannot read can still be
    // changed. Together with O_NOFOLLOW it opens a link as the link, which the test below then
    // recognises.
    const Descriptor entry(::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.get() < 0)
        fail(path);
    struct stat status
    {
    };
    if (::fstat(entry.get(), &status) != 0)
        fail(path);
    if (S_ISLNK(status.st_mode))
        return;
    // fchmod refuses a descriptor opened with O_PATH, so the change goes through its entry in
    // /proc: descriptor 7 becomes "/proc/self/fd/7", which leads to the held entry whatever its
    // name points to by now.
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(entry.get());
    if (::chmod(handle.constData(), mode) != 0)
        fail(path);
}

// Walks the folder open at folderFd: every entry below gets the mode, each
// folder after its contents, so a mode without read or search rights does
// not lock the walk out of the folder it has just changed.
void walk(int folderFd, quint16 mode, const QString& folderPath)
{
    // closedir also closes the descriptor under the stream, so the stream gets a duplicate and
    // folderFd stays usable for the calls below. Duplicates share one read position, hence the
    // rewind before reading.
    const int listed = ::dup(folderFd);
    if (listed < 0)
        return;
    DIR* dir = ::fdopendir(listed);
    // The stream takes over the descriptor only on success, so here it is closed by hand.
    if (!dir) {
        ::close(listed);
        return;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, ::closedir);
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The decoded path serves for error texts and for naming deeper levels. The system calls
        // use the raw name relative to folderFd, so names that do not decode cleanly still work.
        const QString path = folderPath + QLatin1Char('/') + PathCodec::decode(name);
        struct stat status
        {
        };
        // Describes a link itself and not its target, so a link to a folder does not count as a
        // folder below.
        if (::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            fail(path);
        if (S_ISLNK(status.st_mode))
            continue;
        if (S_ISDIR(status.st_mode)) {
            // O_NOFOLLOW is needed although links were just passed over, since the entry may have
            // been replaced in between. When the folder cannot be opened its contents are skipped,
            // but changeEntry still tries its own mode.
            const Descriptor child(
                ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.get() >= 0)
                walk(child.get(), mode, path);
        }
        changeEntry(folderFd, name.constData(), mode, path);
    }
}

}  // namespace

PermissionsCommand::PermissionsCommand(DualPaneController& panes, PermissionsPrompter& dialog,
                                       UserPrompter& prompter, QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_dialog(dialog)
    , m_prompter(prompter)
    , m_window(std::move(window))
{
}

void PermissionsCommand::registerOn(CommandRegistry& registry)
{
    registry.add(
        CommandId::setPermissions, [this](const CommandContext&) { showPermissionsDialog(); },
        [this](const CommandContext&) { return isAvailable(); });
}

bool PermissionsCommand::isAvailable() const
{
    const PaneManager& pane = m_panes.activePaneManager();
    return ProviderTraits::of(pane.provider().get()).setsPermissions && !pane.selectedItems().isEmpty();
}

// Leaves the mode of folder itself to the caller. With d holding e, and e holding f, the order is
// f, then e, and applyPermissions changes d last.
void PermissionsCommand::applyPermissionsRecursively(quint16 mode, const QString& folder)
{
    const Descriptor top(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top.get() < 0)
        return;
    walk(top.get(), mode, folder);
}

// Needs at least one item, since it starts from the first. Three items give the title "Permissions
// for 3 Items".
PermissionsRequest PermissionsCommand::request(const QList<FileItem>& items, bool local)
{
    const FileItem& first = items.first();
    PermissionsRequest request;
    request.title = items.size() == 1
        ? QStringLiteral("Permissions for ") + DisplayName::quoted(first.name())
        : QStringLiteral("Permissions for ") + QString::number(items.size()) + QStringLiteral(" Items");
    request.mode = first.posixPermissions();
    // A server's ids mean nothing in this computer's account database.
    uid_t owner = ::getuid();
    gid_t group = ::getgid();
    const std::optional<LocalFileInfo::Status> status
        = local ? LocalFileInfo::status(first.path()) : std::nullopt;
    if (status) {
        // The mode on disk wins over the one in the listing, which may be out of date. Without a
        // status the listed mode and this process's own ids remain.
        request.mode = quint16(status->permissions);
        owner = status->owner;
        group = status->group;
    }
    request.owner = AccountNames::userName(owner);
    request.group = AccountNames::groupName(group);
    request.offersRecursion
        = std::any_of(items.begin(), items.end(), [](const FileItem& item) { return item.isDirectory(); });
    return request;
}

QCoro::Task<> PermissionsCommand::showPermissionsDialog(std::optional<QList<FileItem>> given)
{
    // Becomes null when the command is destroyed during one of the waits below.
    QPointer<PermissionsCommand> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const QList<FileItem> items = given ? *given : pane.selectedItems();
    if (items.isEmpty())
        co_return;
    const bool local = pane.isLocalProvider();
    auto reading = onIoPool([items, local] { return request(items, local); });
    PermissionsRequest question = co_await reading;
    if (!self)
        co_return;
    question.parentWindow = m_window;
    auto asking = m_dialog.askPermissions(question);
    const std::optional<PermissionsChoice> choice = co_await asking;
    if (!self || !choice)
        co_return;
    auto applying = applyPermissions(choice->mode, items, choice->recursive);
    co_await applying;
}

// The items are taken by value because the coroutine still needs them after the caller's list may
// be gone.
QCoro::Task<QStringList> PermissionsCommand::applyPermissions(quint16 mode, QList<FileItem> items,
                                                              bool recursive)
{
    QPointer<PermissionsCommand> self(this);
    PaneManager& pane = m_panes.activePaneManager();
    const auto provider = pane.provider();
    // Mode bits on a server go through its own chmod.
    ChmodAbility* server
        = ProviderTraits::of(provider.get()).setsPermissions ? ChmodAbility::of(provider.get()) : nullptr;
    // A null server means the local disk. The provider is captured along with it, since server
    // points into what the provider holds.
    auto changing = onIoPool([provider, server, mode, items, recursive] {
        QStringList failures;
        // Each item has its own try, so one failure does not stop the rest. A failure inside a
        // folder ends that folder's walk before its own mode is changed, and yields a single line
        // for the whole folder.
        for (const FileItem& item : items) {
            try {
                if (server) {
                    server->chmod(item.path(), mode, recursive && item.isDirectory());
                    continue;
                }
                // A link to a folder shows as a folder: recursing through it
                // would change what lies outside the chosen items. The inside
                // goes first, so a mode without search rights cannot lock the
                // walk out of the folder.
                if (recursive && item.isDirectory() && !item.isSymlink())
                    applyPermissionsRecursively(mode, item.path());
                // Unlike the walk, this follows a link that was itself chosen, and changes its
                // target.
                if (::chmod(PathCodec::encode(item.path()).constData(), mode) != 0)
                    fail(item.path());
            } catch (...) {
                failures.append(
                    DisplayName::shown(item.name()) + QStringLiteral(": ")
                    + DisplayName::shown(FileOperationErrorDialog::fullText(std::current_exception())));
            }
        }
        return failures;
    });
    const QStringList failures = co_await changing;
    if (!self)
        co_return failures;
    // Refreshed even after failures, since other items, or part of a folder, may have changed.
    auto refreshing = pane.refresh();
    co_await refreshing;
    if (!self || failures.isEmpty())
        co_return failures;
    auto telling = FileCommandRoutines::tell(
        m_prompter,
        Alert::message(AlertStyle::warning, QStringLiteral("Some permissions could not be changed"),
                       failures.join(QLatin1Char('\n')), m_window));
    co_await telling;
    co_return failures;
}
