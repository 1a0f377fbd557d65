/*
 * Connects the send-log command to its dialog and the dialog to the sender. registerOn ties the
 * command to showDialog, and the dialog's sendRequested signal hands the note, contact and name
 * choice to m_sending.
 */
#include "Quillmast/ui/feedback/DiagnosticLogCommand.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/feedback/SendDiagnosticLogDialog.h"

DiagnosticLogCommand::DiagnosticLogCommand(QWidget& window, DiagnosticUploader::Services upload,
                                           DiagnosticLogSending::Services sending, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_uploader(std::move(upload))
    , m_sending(m_uploader, std::move(sending))
{
}

void DiagnosticLogCommand::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::sendDiagnosticLog, [this](const CommandContext&) { showDialog(); });
}

void DiagnosticLogCommand::showDialog()
{
    auto* dialog = new SendDiagnosticLogDialog(&m_window);
    connect(dialog, &SendDiagnosticLogDialog::sendRequested, this,
            [this](const QString& note, const QString& contact, bool includeNames) {
                m_sending.send(note, contact, includeNames);
            });
    dialog->open();
}
