/*
 * Sends the log through the uploader, shows the outcome in an alert and, if the user asks for it
 * after a failure, shows the log file or its folder. The uploader's message is the only link
 * between the two halves: a success text is searched for a reference ID, a failure text is shown
 * as it stands.
 */
#include "Quillmast/model/diagnostics/DiagnosticLogSending.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kIdMarker = QStringLiteral("ID: ");

}  // namespace

// The uploader is kept by reference and must outlive this object.
DiagnosticLogSending::DiagnosticLogSending(const DiagnosticUploader& uploader, Services services,
                                           QObject* parent)
    : QObject(parent)
    , m_uploader(uploader)
    , m_services(std::move(services))
{
}

QCoro::Task<> DiagnosticLogSending::send(QString note, QString contact, bool includeNames)
{
    // This object may be destroyed during either wait. The guard lives in the coroutine's own
    // frame, so it can still be tested before a member is touched.
    QPointer<DiagnosticLogSending> self(this);
    auto uploading = m_uploader.upload(note.trimmed(), contact.trimmed(), includeNames);
    const UploadOutcome outcome = co_await uploading;
    if (!self)
        co_return;
    auto asking = m_services.prompter->ask(resultAlert(outcome, m_services.window));
    const AlertAnswer answer = co_await asking;
    if (!self)
        co_return;
    // The second button is the one resultAlert() adds on failure; another button added before it
    // would shift this number.
    if (outcome.kind == UploadOutcome::Kind::failure && answer.response == Alert::firstButtonResponse + 1)
        revealLog();
}

void DiagnosticLogSending::revealLog() const
{
    const QString path = m_services.logPath.isEmpty() ? DiagnosticLog::logPath() : m_services.logPath;
    if (QFileInfo(path).isFile()) {
        m_services.reveal(path);
        return;
    }
    const QString folder = QFileInfo(path).path();
    // A folder that cannot be made is opened all the same: the file manager says why.
    QDir().mkpath(folder);
    m_services.openFolder(folder);
}

Alert DiagnosticLogSending::resultAlert(const UploadOutcome& outcome, QObject* window)
{
    if (outcome.kind == UploadOutcome::Kind::failure) {
        Alert alert = Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Send Diagnostic Log"),
                                     outcome.message, window);
        alert.addButton(QStringLiteral("Show Log in File Manager"));
        return alert;
    }
    // Without the marker the split yields the whole message, which is how its absence is noticed.
    // "Stored. ID: 42" splits into "Stored. " and "42", and 42 becomes the reference ID.
    const QStringList pieces = outcome.message.split(kIdMarker);
    const QString text = pieces.last() != outcome.message
        ? QStringLiteral("Thanks! Reference ID: ") + pieces.last()
            + QStringLiteral("\n\nMention this ID when you contact the developer so they can find your log.")
        : QStringLiteral("Thanks! Your diagnostic log was sent to the developer.");
    return Alert::message(AlertStyle::informational, QStringLiteral("Diagnostic Log Sent"), text, window);
}
