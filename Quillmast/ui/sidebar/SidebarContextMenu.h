#pragma once

#include "Quillmast/model/sidebar/SidebarMenuEntry.h"

#include <QMenu>

#include <functional>

// A sidebar context menu shown as planned: each entry an action (with its
// check mark, shortcut text and submenu) or a separator. Choosing an item
// calls onChoose with its entry.
class SidebarContextMenu : public QMenu
{
    Q_OBJECT

public:
    using OnChoose = std::function<void(const SidebarMenuEntry&)>;

    SidebarContextMenu(const QList<SidebarMenuEntry>& entries, OnChoose onChoose, QWidget* parent = nullptr);

private:
    static void fill(QMenu& menu, const QList<SidebarMenuEntry>& entries, const OnChoose& onChoose);
};
