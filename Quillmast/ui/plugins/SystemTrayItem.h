#pragma once

#include "Quillmast/model/plugins/StatusAreaItem.h"

#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

// A plug-in's status-area item as a QSystemTrayIcon: the named theme icon,
// else one drawn from the title's first letters; the title as its tool tip.
// Shown only while the desktop has a tray.
class SystemTrayItem : public StatusAreaItem
{
public:
    static constexpr int iconSize = 18;

    explicit SystemTrayItem(std::function<void()> activated);
    ~SystemTrayItem() override;

    void setTitle(const QString& title) override;
    void setIconName(const QString& name) override;
    // What the desktop shows; null once the item is gone.
    QSystemTrayIcon* trayIcon() const { return m_icon; }

private:
    void redraw();

    // Freed later: a click handler may remove the item while its signal runs.
    QPointer<QSystemTrayIcon> m_icon;
    QString m_title;
    QString m_iconName;
};
