#pragma once

#include "Quillmast/ui/settings/ExternalToolsSettingsPage.h"

#include <qcoro/qcorotask.h>

#include <optional>

// Asks the user for what a ProgramRequest names, window-modal on its
// parent, without a nested event loop: a program or desktop entry file from
// a file dialog, or an application of the desktop from its list (with
// "Program..." for an executable instead).
class ProgramChooser
{
public:
    // The path or desktop id chosen; none when cancelled.
    static QCoro::Task<std::optional<QString>> choose(ProgramRequest request);
};
