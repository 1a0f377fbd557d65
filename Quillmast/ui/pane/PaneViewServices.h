#pragma once

#include "Quillmast/model/app/AppContext.h"

class AdminModeManager;
class ColumnConfiguration;
class ThemeManager;
class ThumbnailCache;
struct WindowContext;

// What a pane view takes from the application; tests pass their own.
struct PaneViewServices
{
    // The settings, the center, the folder sizes and the clock (now, for
    // the relative dates of the list).
    AppContext app;
    ColumnConfiguration* columns = nullptr;
    ThemeManager* themes = nullptr;
    // The icon grid's thumbnails; the shared cache when null.
    ThumbnailCache* thumbnails = nullptr;
    // Whose prompter tells what the status overlay's buttons could not do;
    // the application's dialogs when null.
    const WindowContext* context = nullptr;
    // Whose session switch turns the active pane's border orange, and who
    // runs the window's operations with administrator rights; none when null.
    AdminModeManager* adminMode = nullptr;

    // The application's shared instances.
    static PaneViewServices shared();
};
