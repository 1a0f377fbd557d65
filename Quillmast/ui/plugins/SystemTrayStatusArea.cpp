/*
 * Hands out SystemTrayItem objects, each owned by its caller, and answers whether the current icon
 * theme has a name.
 */
#include "Quillmast/ui/plugins/SystemTrayStatusArea.h"

#include "Quillmast/ui/plugins/SystemTrayItem.h"

#include <QIcon>

bool SystemTrayStatusArea::hasIcon(const QString& name) const
{
    // The empty name is refused because SystemTrayItem takes it to mean drawn letters.
    return !name.isEmpty() && QIcon::hasThemeIcon(name);
}

std::unique_ptr<StatusAreaItem> SystemTrayStatusArea::addItem(std::function<void()> activated)
{
    return std::make_unique<SystemTrayItem>(std::move(activated));
}
