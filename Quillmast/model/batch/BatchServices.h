#pragma once

#include "Quillmast/model/async/Pause.h"

#include <QObject>
#include <QPointer>

class ActivityManager;
class AdminClient;
class DiagnosticLog;
class FileOperationUndoManager;
class FolderSizeCache;
class ItemTransfer;
class ProgressPresenter;
class TransferQueue;
class UserDefaults;
class UserPrompter;

// What a copy or move batch uses; the window is the one its questions and
// progress window belong to. Every pointer but admin must be set.
struct BatchServices
{
    UserPrompter* prompter = nullptr;
    ProgressPresenter* progress = nullptr;
    UserDefaults* defaults = nullptr;
    FolderSizeCache* folderSizes = nullptr;
    ActivityManager* activities = nullptr;
    TransferQueue* queue = nullptr;
    FileOperationUndoManager* undo = nullptr;
    DiagnosticLog* log = nullptr;
    ItemTransfer* transfer = nullptr;
    // The privileged helper; "Use Admin" is offered only while it is available.
    AdminClient* admin = nullptr;
    // The waits between automatic retries; a timer when empty.
    Pause pause;
    QPointer<QObject> window;
};
