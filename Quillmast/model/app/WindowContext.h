#pragma once

#include "Quillmast/model/async/Pause.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ActivityManager;
class AdminClient;
class Clock;
class DesktopOpener;
class DiagnosticLog;
class DropstackManager;
class FileOperationUndoManager;
class FolderSizeCache;
class ItemTransfer;
class NotificationCenter;
class OperationSounds;
class PluginManager;
class ProgressPresenter;
class TransferHolds;
class TransferQueue;
class UserDefaults;
class UserPrompter;

// What the commands of one main window share: where they ask and show
// progress, the settings, the undo stacks, the log, the activities, the
// transfer queue and engine, and the privileged helper. The window is the
// one their questions and progress windows belong to. Each command reads
// what it needs; the copy and move batches need every pointer but admin.
struct WindowContext
{
    UserPrompter* prompter = nullptr;
    ProgressPresenter* progress = nullptr;
    UserDefaults* defaults = nullptr;
    FolderSizeCache* folderSizes = nullptr;
    ActivityManager* activities = nullptr;
    TransferQueue* queue = nullptr;
    FileOperationUndoManager* undo = nullptr;
    DiagnosticLog* log = nullptr;
    // The copy and move of one item between any two providers.
    ItemTransfer* transfer = nullptr;
    // The privileged helper; "Use Admin" is offered only while it is available.
    AdminClient* admin = nullptr;
    // The waits between automatic retries; a timer when empty.
    Pause pause;
    QPointer<QObject> window;
    // The process's default center when null.
    NotificationCenter* notifications = nullptr;
    // Hands files to the desktop's applications; the desktop's own when null.
    DesktopOpener* desktop = nullptr;
    // Where local copies of remote files go; the private temp root when empty.
    std::function<QString()> tempRoot;
    // The drop stack the window's panel shows; the drop stack commands are
    // not built without it.
    DropstackManager* dropstack = nullptr;
    // Where a batch reads the time that spaces its progress reports; the
    // system's when null.
    const Clock* clock = nullptr;
    // Announces the end of a copy, move or delete; silence when null.
    OperationSounds* sounds = nullptr;
    // Where batches say which providers they work through; the shared one when null.
    TransferHolds* holds = nullptr;
    // The plug-ins whose commands the window offers; none when null.
    PluginManager* plugins = nullptr;
};
