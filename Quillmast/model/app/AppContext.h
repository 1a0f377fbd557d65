#pragma once

class ActivityManager;
class Clock;
class DiagnosticLog;
class FolderSizeCache;
class NotificationCenter;
class UserDefaults;

// What every window of a run shares: the settings, where changes are
// announced, the clock, the running activities, the folder sizes and the
// log. The application makes one at its start and hands it to each window;
// tests make their own from private parts.
struct AppContext
{
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
    Clock* clock = nullptr;
    ActivityManager* activities = nullptr;
    FolderSizeCache* folderSizes = nullptr;
    DiagnosticLog* log = nullptr;

    // The process's own: the standard defaults, the default center, the
    // system clock and the shared stores. The one place these are chosen.
    static const AppContext& shared();
};
