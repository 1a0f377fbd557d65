#pragma once

#include "Quillmast/ui/theme/CommanderTheme.h"

// "Cobalt Commander": the text-mode blue screen with double-line pane frames
// and a centred path line.
class CobaltCommanderTheme : public CommanderTheme
{
public:
    static inline const QString kId = QStringLiteral("cobalt-commander");

    CobaltCommanderTheme();
};
