/*
 * Judges a drag while it hovers and carries the drop out once it lands. isMove(), targetFolder()
 * and accepts() answer from the drag's flags, the pane's rows and the path texts. carryOut() asks
 * the user if the setting is on, then hands the work to PasteAndDrop: local files as bare paths,
 * other items together with the provider found by its instance. That provider is looked up again
 * after the question, since it may be gone by then.
 */
#include "Quillmast/model/clipboard/PaneDrop.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/clipboard/PasteAndDrop.h"
#include "Quillmast/model/clipboard/ProviderInstances.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/UserDefaults.h"

namespace {

// By the text alone: the hover must not wait for the disk. The batch
// checks again with links resolved before it moves anything.
bool isSameOrBelow(const QString& folder, const QString& path)
{
    // The root needs its own case: adding a slash to it would give "//", which no ordinary path
    // starts with.
    if (path == QLatin1String("/"))
        return true;
    // The added slash keeps "/a/bc" from counting as below "/a/b".
    return folder == path || folder.startsWith(path + QLatin1Char('/'));
}

bool anyHolds(const QStringList& paths, const QString& folder)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&folder](const QString& path) { return isSameOrBelow(folder, path); });
}

}  // namespace

PaneDrop::PaneDrop(PasteAndDrop& paste, ProviderInstances& instances, UserPrompter& prompter,
                   UserDefaults& defaults, QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_paste(paste)
    , m_instances(instances)
    , m_prompter(prompter)
    , m_defaults(defaults)
    , m_window(std::move(window))
{
}

bool PaneDrop::isMove(const Source& source)
{
    return source.isPaneList && source.offersMove && !source.copyKeyHeld;
}

std::optional<QString> PaneDrop::targetFolder(const PaneManager& pane, int row)
{
    const QList<FileItem>& rows = pane.filteredItems();
    if (row < 0 || row >= rows.size() || rows.at(row).isGroupHeader())
        return pane.currentPath();
    if (!rows.at(row).isDirectory())
        return std::nullopt;
    return rows.at(row).path();
}

bool PaneDrop::accepts(const ClipboardContent& content, const PaneManager& pane, const QString& folder) const
{
    const std::shared_ptr<TessalProvider> target = pane.provider();
    if (!target)
        return false;
    // Local paths can only clash with the folder when the pane shows the local disk; on another
    // provider the same text names a different place.
    if (!content.localPaths.isEmpty())
        return !(TransferDecisions::isLocalProvider(*target) && anyHolds(content.localPaths, folder));
    const std::shared_ptr<TessalProvider> source = m_instances.find(content.providerItems.instance);
    if (!source || content.providerItems.paths.isEmpty())
        return false;
    // Paths are compared only when both ends are the same provider object, since the same text on
    // another one is another item.
    return !(source == target && anyHolds(content.providerItems.paths, folder));
}

Alert PaneDrop::confirmation(int count, const QString& folder, bool isMove)
{
    const QString verb = isMove ? QStringLiteral("Move") : QStringLiteral("Copy");
    const QString items = count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
    QString name = LocalPath::lastComponent(folder);
    // A folder with an empty last component is named by its whole path.
    if (name.isEmpty())
        name = folder;
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = verb + QLatin1Char(' ') + items + QStringLiteral(" to \u201C") + DisplayName::shown(name)
        + QStringLiteral("\u201D?");
    alert.informativeText = DisplayName::shown(folder);
    // The verb has to be the first button: carryOut() goes on only for the first button's answer.
    alert.addButton(verb);
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    return alert;
}

// content and folder are taken by value because the coroutine outlives the drop that started it.
// The pane is a reference, so it is watched through a QPointer instead.
QCoro::Task<> PaneDrop::carryOut(ClipboardContent content, QString folder, PaneManager& pane, bool isMove)
{
    QPointer<PaneDrop> self(this);
    QPointer<PaneManager> target(&pane);
    // A setting that was not stored counts as off.
    if (m_defaults.boolValue(confirmSettingKey).value_or(false)) {
        const int count = int(content.localPaths.size() + content.providerItems.paths.size());
        Alert alert = confirmation(count, folder, isMove);
        alert.parentWindow = m_window;
        auto asking = m_prompter.ask(std::move(alert));
        const AlertAnswer answer = co_await asking;
        // A pane closed meanwhile takes nothing.
        if (!self || !target || answer.response != Alert::firstButtonResponse)
            co_return;
    }
    // The target is still there: either the check after the question passed, or nothing has waited
    // since the caller passed the pane.
    if (!content.localPaths.isEmpty()) {
        auto transferring = m_paste.transferLocalFiles(content.localPaths, folder, *target, isMove);
        co_await transferring;
        co_return;
    }
    const std::shared_ptr<TessalProvider> source = m_instances.find(content.providerItems.instance);
    if (!source)
        co_return;
    auto transferring = m_paste.transferItems(source, content.providerItems.paths, folder, *target, isMove);
    co_await transferring;
}
