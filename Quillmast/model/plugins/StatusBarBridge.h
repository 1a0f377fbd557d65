#pragma once

#include "Quillmast/model/plugins/ProtectedScriptValue.h"
#include "Quillmast/model/plugins/StatusAreaItem.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>

class PluginBridges;
class ScriptGuard;
class StatusArea;

// The status-area items one plug-in made through "quill.statusBar" and the
// handlers of their clicks, by item id. Without a status area the items are
// kept and nothing shows. GUI thread only.
class StatusBarBridge
{
public:
    StatusBarBridge(std::weak_ptr<ScriptGuard> context, StatusArea* area);
    ~StatusBarBridge();
    StatusBarBridge(const StatusBarBridge&) = delete;
    StatusBarBridge& operator=(const StatusBarBridge&) = delete;

    static void install(PluginBridges& bridges, JSContextRef ctx, JSObjectRef statusBar);

    // The new item's id: "statusbar_" and eight upper-case hexadecimal digits.
    QString create(const std::optional<QString>& title, const std::optional<QString>& icon);
    // Changes only what is given; an id without an item is ignored.
    void update(const QString& id, const std::optional<QString>& title, const std::optional<QString>& icon);
    void remove(const QString& id);
    // Replaces an earlier handler of the id; the id need not have an item yet.
    void setClickHandler(const QString& id, JSValueRef handler);
    // What a click on the item does: calls its handler with no arguments.
    void itemClicked(const QString& id);
    bool hasItem(const QString& id) const { return m_items.contains(id); }
    // Takes every item out of the status area and forgets the handlers.
    void clear();

private:
    // A name the status area does not know sets nothing.
    void setIcon(StatusAreaItem* item, const std::optional<QString>& icon) const;

    std::weak_ptr<ScriptGuard> m_context;
    StatusArea* m_area = nullptr;
    // Null views when there is no status area to show them in.
    std::map<QString, std::unique_ptr<StatusAreaItem>> m_items;
    QHash<QString, ProtectedScriptValue> m_clickHandlers;
};
