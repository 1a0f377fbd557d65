/*
 * Puts the status-bar functions on a plug-in's script object and keeps the items and click
 * handlers behind them. Each script function unpacks its arguments and passes them to the bridge
 * of the plug-in that called it, which files items and handlers in two maps under the same id. A
 * click comes back with the id captured when the item was made and is looked up only then, so a
 * handler can be set or replaced while the item is already showing. The script context is held
 * weakly: once it is gone, handlers are neither stored nor run.
 */
#include "Quillmast/model/plugins/StatusBarBridge.h"

#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/plugins/ScriptValues.h"
#include "Quillmast/model/plugins/StatusArea.h"

#include <QUuid>

namespace {

// Takes the eight hexadecimal digits before a random UUID's first dash; only they are upper-cased.
// A UUID starting 3f2a9c01 gives "statusbar_3F2A9C01".
QString newItemId()
{
    return QStringLiteral("statusbar_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

}  // namespace

StatusBarBridge::StatusBarBridge(std::weak_ptr<ScriptGuard> context, StatusArea* area)
    : m_context(std::move(context))
    , m_area(area)
{
}

StatusBarBridge::~StatusBarBridge() = default;

void StatusBarBridge::install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef statusBar)
{
    // Without the permission none of the functions below is added.
    if (!bridges.holds(Permission::statusBar))
        return;
    // Reads the options object at index: 0 for create, 1 for update, where the id comes first. A
    // missing argument is handed on as a null value.
    const auto options = [](PluginBridges& self, size_t count, const JSValueRef arguments[], size_t index) {
        JSValueRef value = index < count ? arguments[index] : nullptr;
        return std::pair{self.stringOption(value, "title"), self.stringOption(value, "icon")};
    };
    bridges.addFunction(ctx, statusBar, "create",
                        [options](PluginBridges& self, JSContextRef context, size_t count,
                                  const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            const auto [title, icon] = options(self, count, arguments, 0);
                            return ScriptValues::text(context, self.statusBarBridge().create(title, icon));
                        });
    bridges.addFunction(ctx, statusBar, "update",
                        [options](PluginBridges& self, JSContextRef, size_t count,
                                  const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            const auto id = self.argumentText(count, arguments, 0);
                            // Checked before the options are read, so an unknown id leaves them
                            // untouched.
                            if (!id || !self.statusBarBridge().hasItem(*id))
                                return nullptr;
                            const auto [title, icon] = options(self, count, arguments, 1);
                            self.statusBarBridge().update(*id, title, icon);
                            return nullptr;
                        });
    bridges.addFunction(ctx, statusBar, "remove",
                        [](PluginBridges& self, JSContextRef, size_t count, const JSValueRef arguments[],
                           JSValueRef*) -> JSValueRef {
                            if (const auto id = self.argumentText(count, arguments, 0))
                                self.statusBarBridge().remove(*id);
                            return nullptr;
                        });
    bridges.addFunction(ctx, statusBar, "onClick",
                        [](PluginBridges& self, JSContextRef context, size_t count,
                           const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                            // Called with an id alone, this stores undefined in place of an
                            // earlier handler.
                            if (const auto id = self.argumentText(count, arguments, 0))
                                self.statusBarBridge().setClickHandler(
                                    *id, count > 1 ? arguments[1] : JSValueMakeUndefined(context));
                            return nullptr;
                        });
}

QString StatusBarBridge::create(const std::optional<QString>& title, const std::optional<QString>& icon)
{
    // Made before the item because the click callback captures it.
    const QString id = newItemId();
    std::unique_ptr<StatusAreaItem> item;
    if (m_area) {
        item = m_area->addItem([this, id] { itemClicked(id); });
        setIcon(item.get(), icon);
        if (title && !title->isEmpty())
            item->setTitle(*title);
    }
    // Stored even when null, so that without a status area the script still gets an id that
    // hasItem() knows.
    m_items[id] = std::move(item);
    return id;
}

void StatusBarBridge::update(const QString& id, const std::optional<QString>& title,
                             const std::optional<QString>& icon)
{
    const auto found = m_items.find(id);
    if (found == m_items.end() || !found->second)
        return;
    // An empty title is applied here, though create() skips one; only a title not given leaves the
    // old one.
    if (title)
        found->second->setTitle(*title);
    setIcon(found->second.get(), icon);
}

void StatusBarBridge::remove(const QString& id)
{
    m_items.erase(id);
    // The handler is dropped separately, since one may be stored for an id that never had an item.
    m_clickHandlers.remove(id);
}

void StatusBarBridge::setClickHandler(const QString& id, JSValueRef handler)
{
    if (const auto guard = m_context.lock())
        m_clickHandlers.insert(id, ProtectedScriptValue(guard, handler));
}

void StatusBarBridge::itemClicked(const QString& id)
{
    // The locked pointer is kept until the end, so the context outlives the handler's run.
    const auto guard = m_context.lock();
    const auto found = m_clickHandlers.constFind(id);
    if (!guard || found == m_clickHandlers.cend())
        return;
    // Held here: the handler may remove its item, and with it itself, while it runs.
    const ProtectedScriptValue handler = *found;
    guard->call(handler.get(), nullptr, {});
}

void StatusBarBridge::clear()
{
    m_items.clear();
    m_clickHandlers.clear();
}

// Uses m_area unchecked: both callers come here only with an item, and items exist only when there
// is a status area.
void StatusBarBridge::setIcon(StatusAreaItem* item, const std::optional<QString>& icon) const
{
    if (icon && m_area->hasIcon(*icon))
        item->setIconName(*icon);
}
