#pragma once

#include "Quillmast/model/alerts/Alert.h"

#include <qcoro/qcorotask.h>

#include <optional>

// What a folder chooser is asked.
struct FolderRequest
{
    QString title;
    // Where it opens; the home folder when empty.
    QString startFolder;
    QPointer<QObject> parentWindow;
};

// How model code asks the user: it builds an Alert and awaits the answer.
// The application shows each alert as a window-modal dialog of its parent
// window (application-modal without one) and resumes the caller when it
// closes, never from a nested event loop; tests answer from a script.
class UserPrompter
{
public:
    virtual ~UserPrompter() = default;

    virtual QCoro::Task<AlertAnswer> ask(Alert alert) = 0;
    // The chosen folder's path, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest request) = 0;
};
