#include "Quillmast/ui/sidebar/SidebarContextMenu.h"

SidebarContextMenu::SidebarContextMenu(const QList<SidebarMenuEntry>& entries, OnChoose onChoose,
                                       QWidget* parent)
    : QMenu(parent)
{
    fill(*this, entries, onChoose);
}

void SidebarContextMenu::fill(QMenu& menu, const QList<SidebarMenuEntry>& entries, const OnChoose& onChoose)
{
    for (const SidebarMenuEntry& entry : entries) {
        if (entry.isSeparator) {
            menu.addSeparator();
            continue;
        }
        // Group names are the user's text: an ampersand in one is no mnemonic.
        const QString title = QString(entry.title).replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (!entry.submenu.isEmpty()) {
            fill(*menu.addMenu(title), entry.submenu, onChoose);
            continue;
        }
        QAction* action = menu.addAction(title);
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        if (!entry.shortcut.isEmpty())
            action->setShortcut(QKeySequence(entry.shortcut));
        // Shown only: the window's own Empty Trash key already runs the command.
        action->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(action, &QAction::triggered, &menu, [onChoose, entry] { onChoose(entry); });
    }
}
