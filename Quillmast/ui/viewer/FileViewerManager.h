#pragma once

#include "Quillmast/ui/viewer/FileViewerWindow.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class UserPrompter;

// Keeps the application's one file viewer window: made on the first
// request, then loaded anew by every later one and brought forward, also
// when the file could not be opened. Only the latest request shows: one
// overtaken while its file was read brings nothing up. GUI thread only.
class FileViewerManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~FileViewerManager() override;

    static FileViewerManager& shared();

    // Shows the local file at path; prompter asks the Large File question
    // and tells failures.
    QCoro::Task<> viewFile(QString path, UserPrompter& prompter);
    FileViewerWindow* window() const { return m_window; }

private:
    QPointer<FileViewerWindow> m_window;
    quint64 m_request = 0;
};
