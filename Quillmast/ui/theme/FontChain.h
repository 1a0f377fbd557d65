#pragma once

#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QFont>
#include <QList>

// A font as a theme declares it: named families tried in order, ending at
// the desktop's own or fixed-pitch font, which always exists. It is looked
// up on each read; with doublesAtDosResolution every size doubles while the
// retro themes' DOS resolution is on at that moment.
struct FontChain
{
    enum class SystemFamily { proportional, monospaced };

    QList<ThemeFonts::FontStep> steps;
    // The last step.
    SystemFamily family = SystemFamily::proportional;
    double size = 13;
    QFont::Weight weight = QFont::Normal;
    bool doublesAtDosResolution = false;

    // Only the desktop's font, or only its fixed-pitch font.
    static FontChain system(double size, QFont::Weight weight);
    static FontChain monospaced(double size, QFont::Weight weight);

    QFont resolve() const;
};
