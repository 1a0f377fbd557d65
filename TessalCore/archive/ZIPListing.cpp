#include "TessalCore/archive/ZIPListing.h"

#include "TessalCore/archive/ArchiveToolRun.h"
#include "TessalCore/archive/InfoZip.h"
#include "TessalCore/archive/ZipInfoListing.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRequest.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcZipProvider, "qm.archive.zip", QtInfoMsg)

// Plain text: a path or message in the line is never read as a format.
void log(const QString& line)
{
    qCInfo(lcZipProvider).noquote() << QStringLiteral("[ZIPProvider] ") + line;
}

}  // namespace

ZIPListing::ZIPListing(ArchiveTools tools)
    : m_tools(std::move(tools))
{
}

QHash<QString, ZIPEntry> ZIPListing::parseArchive(const QString& archivePath) const
{
    log(QStringLiteral("parseArchive starting for: ") + archivePath);
    ProcessRequest request;
    request.program = m_tools.zipinfo;
    request.arguments = {QStringLiteral("-l"), InfoZip::literal(archivePath)};
    // Raw name bytes and English dates, whatever the user's locale.
    request.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    log(QStringLiteral("Starting process..."));
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    log(QStringLiteral("stdout read complete: %1 bytes").arg(run.output.size()));
    log(QStringLiteral("Process exited with: %1").arg(run.status));
    if (run.cancelled)
        throw TessalError::operationCancelled();
    if (!run.succeeded()) {
        // Unlike the archive operations, silence here reads as no reason at all.
        const QString reason = run.errorText.value_or(QString());
        throw TessalError::connectionFailed(QStringLiteral("Failed to read ZIP: ")
                                            + (reason.isEmpty() ? QStringLiteral("Unknown error") : reason));
    }
    return ZipInfoListing::parse(run.output, QDateTime::currentDateTime());
}

bool ZIPListing::checkEncryption(const QString& archivePath) const
{
    log(QStringLiteral("checkEncryption running unzip -t..."));
    ProcessRequest request;
    request.program = m_tools.unzip;
    request.arguments = {QStringLiteral("-t"), QStringLiteral("-q"), InfoZip::literal(archivePath)};
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (run.status == -1 && run.errorText)
        log(QStringLiteral("checkEncryption error: ") + *run.errorText);
    log(QStringLiteral("checkEncryption done, status: %1").arg(run.status));
    return !run.cancelled && (run.status == 1 || run.status == 5 || run.status == 82);
}
