#pragma once

#include "Quillmast/model/plugins/StatusArea.h"

// The desktop's tray (the freedesktop StatusNotifierItem area) with icons
// from the current icon theme.
class SystemTrayStatusArea : public StatusArea
{
public:
    bool hasIcon(const QString& name) const override;
    std::unique_ptr<StatusAreaItem> addItem(std::function<void()> activated) override;
};
