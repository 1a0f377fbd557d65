#pragma once

class AdminModeManager;
class Clock;
class ColumnConfiguration;
class FolderSizeCache;
class NotificationCenter;
class ThemeManager;
class ThumbnailCache;
class UserDefaults;
class UserPrompter;

// What a pane view takes from the application; tests pass their own.
struct PaneViewServices
{
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
    ColumnConfiguration* columns = nullptr;
    FolderSizeCache* folderSizes = nullptr;
    ThemeManager* themes = nullptr;
    // Now, for the relative dates of the list.
    Clock* clock = nullptr;
    // The icon grid's thumbnails; the shared cache when null.
    ThumbnailCache* thumbnails = nullptr;
    // Tells what the status overlay's buttons could not do; the
    // application's dialogs when null.
    UserPrompter* prompter = nullptr;
    // Whose session switch turns the active pane's border orange, and who
    // runs the window's operations with administrator rights; none when null.
    AdminModeManager* adminMode = nullptr;

    // The application's shared instances.
    static PaneViewServices shared();
};
