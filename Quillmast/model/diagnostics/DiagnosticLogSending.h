#pragma once

#include "Quillmast/model/diagnostics/DiagnosticUploader.h"

#include <QObject>
#include <QPointer>

#include <functional>

struct Alert;
class UserPrompter;

// After the user chose Send: uploads the log and tells how it went, in a
// sheet of the window (application-modal without one). A failure offers to
// show the log in the file manager; with no log yet, its folder is made and
// opened, where the log will appear. The application stays usable while
// the upload runs; two sends show two results. GUI thread only.
class DiagnosticLogSending : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        UserPrompter* prompter = nullptr;
        // Shows a local file selected in the file manager.
        std::function<void(const QString& path)> reveal;
        // Opens a local folder in the file manager.
        std::function<void(const QString& path)> openFolder;
        // The shared diagnostic log's file when empty.
        QString logPath;
        QPointer<QObject> window;
    };

    DiagnosticLogSending(const DiagnosticUploader& uploader, Services services, QObject* parent = nullptr);

    // Blank note and contact go as empty texts.
    QCoro::Task<> send(QString note, QString contact, bool includeNames);
    void revealLog() const;

    static Alert resultAlert(const UploadOutcome& outcome, QObject* window);

private:
    const DiagnosticUploader& m_uploader;
    Services m_services;
};
