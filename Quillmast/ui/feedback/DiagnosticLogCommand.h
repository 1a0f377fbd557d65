#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/diagnostics/DiagnosticLogSending.h"
#include "Quillmast/model/diagnostics/DiagnosticUploader.h"

#include <QObject>

class CommandRegistry;
class QWidget;

// Help ▸ "Send Diagnostic Log to Developer...": the dialog over the window,
// then, on Send, the upload and its result. GUI thread only.
class DiagnosticLogCommand : public QObject, public WindowPart
{
    Q_OBJECT

public:
    DiagnosticLogCommand(QWidget& window, DiagnosticUploader::Services upload,
                         DiagnosticLogSending::Services sending, QObject* parent = nullptr);

    // sendDiagnosticLog.
    void registerOn(CommandRegistry& registry) override;
    void showDialog();

private:
    QWidget& m_window;
    DiagnosticUploader m_uploader;
    DiagnosticLogSending m_sending;
};
