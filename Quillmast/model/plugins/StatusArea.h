#pragma once

#include "Quillmast/model/plugins/StatusAreaItem.h"

#include <QString>

#include <functional>
#include <memory>

// The desktop's status area (the tray) that plug-ins put items into; it
// lives above the model, which reaches it only through this. GUI thread only.
class StatusArea
{
public:
    virtual ~StatusArea() = default;

    // Whether the icon theme has an icon of this name.
    virtual bool hasIcon(const QString& name) const = 0;
    // A new blank item; activated runs when the user clicks it.
    virtual std::unique_ptr<StatusAreaItem> addItem(std::function<void()> activated) = 0;
};
