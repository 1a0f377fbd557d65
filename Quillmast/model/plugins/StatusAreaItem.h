#pragma once

#include <QString>

// One item a plug-in shows in the desktop's status area; removed from it
// when destroyed. GUI thread only.
class StatusAreaItem
{
public:
    virtual ~StatusAreaItem() = default;

    // Shown as the item's tool tip, and its first letters as the icon while it has none.
    virtual void setTitle(const QString& title) = 0;
    // A name StatusArea::hasIcon() knows.
    virtual void setIconName(const QString& name) = 0;
};
