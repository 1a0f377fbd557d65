#pragma once

#include "Quillmast/ui/theme/CommanderTheme.h"

// "Nightjar Commander": the text-mode blue screen with single-line pane
// frames and the path line at the left.
class NightjarCommanderTheme : public CommanderTheme
{
public:
    static inline const QString kId = QStringLiteral("nightjar-commander");

    NightjarCommanderTheme();
};
