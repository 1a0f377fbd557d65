#pragma once

#include "Quillmast/model/items/PermissionsPrompter.h"

// The application's PermissionsPrompter: the dialog, window-modal over the
// window that asked, without a nested event loop.
class WidgetPermissionsPrompter : public PermissionsPrompter
{
public:
    QCoro::Task<std::optional<PermissionsChoice>> askPermissions(PermissionsRequest request) override;
};
