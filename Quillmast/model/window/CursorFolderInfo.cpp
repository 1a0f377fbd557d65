/*
 * Counts a local folder's entries off the GUI thread and sends the text only if nothing overtook
 * the count. refresh runs on each cursor move and starts the coroutine count, which pauses, lists
 * through countEntries and checks again before it emits. Both share m_generation: a count whose
 * number is no longer the current one ends silently.
 */
#include "Quillmast/model/window/CursorFolderInfo.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/window/StatusBarTexts.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/platform/PlatformError.h"

#include <fcntl.h>

namespace {

// 120 ms: a cursor held down on the arrow key moves faster than this.
constexpr std::chrono::milliseconds kSettleDelay{120};

Pause defaultPause(Pause pause)
{
    if (pause)
        return pause;
    return [](std::chrono::milliseconds duration) { return timerPause(duration); };
}

}  // namespace

CursorFolderInfo::CursorFolderInfo(Pause pause, QObject* parent)
    : QObject(parent)
    , m_pause(defaultPause(std::move(pause)))
{
}

void CursorFolderInfo::refresh(const PaneRowState& rows, const PaneLocation& location, bool showsHiddenFiles)
{
    // Raised before the early return too, so that a count still waiting cannot overwrite the empty
    // text sent below.
    ++m_generation;
    const std::optional<FileItem> item = rows.currentItem();
    if (!item || !item->isDirectory() || item->isParentDirectoryEntry() || !location.isLocalProvider()) {
        Q_EMIT textChanged(QString());
        return;
    }
    count(QPointer<const PaneRowState>(&rows), item->path(), showsHiddenFiles, m_generation);
}

std::optional<int> CursorFolderInfo::countEntries(const QString& path, bool includeHidden)
{
    const FileDescriptor folder(
        ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return std::nullopt;
    try {
        return int(DirectoryReader::names(folder.get(), path, includeHidden).size());
    } catch (const PlatformException&) {
        return std::nullopt;
    }
}

QCoro::Task<> CursorFolderInfo::count(QPointer<const PaneRowState> rows, QString path, bool includeHidden,
                                      quint64 generation)
{
    QPointer<CursorFolderInfo> self(this);
    auto wait = m_pause(kSettleDelay);
    co_await wait;
    // self comes first, since m_generation belongs to an object that may be gone. Crossing three
    // folders within 120 ms gives generations 1, 2 and 3; the first two wake, see 3 and list
    // nothing.
    if (!self || generation != m_generation)
        co_return;
    auto task = onIoPool([path, includeHidden] { return countEntries(path, includeHidden); });
    const std::optional<int> entries = co_await task;
    if (!self || generation != m_generation || !rows || !entries)
        co_return;
    const std::optional<FileItem> item = rows->currentItem();
    // The cursor's row can change without a refresh, so the path is compared once more.
    if (item && item->path() == path)
        Q_EMIT textChanged(StatusBarTexts::folderEntries(*entries));
}
