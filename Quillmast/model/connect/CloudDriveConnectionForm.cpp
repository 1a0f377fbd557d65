/*
 * Supplies the per-drive texts and rules behind the cloud drive connection dialogs. Detection
 * yields an optional folder, which folderLine turns into the status text; account checks the typed
 * values for interface mode, while syncFolderProvider builds the provider for folder mode. Each
 * switch on the kind names all three drives and is followed by a fallback return for a value
 * outside the enum.
 */
#include "Quillmast/model/connect/CloudDriveConnectionForm.h"

#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"

#include <QFileInfo>

namespace CloudDriveConnectionForm {

namespace {

// Separator_Space covers the no-break space U+00A0 too, but not a newline, which is a control
// character.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Moves start and end towards each other until both rest on a non-blank; a text of blanks ends
// with start == end and gives an empty string. For " ann " they stop at 1 and 4, so mid(1, 3)
// gives "ann".
QString trimmedSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

const CloudDriveDialogTexts& texts(CloudDriveKind kind)
{
    // Static, so the strings are built once and the returned references stay valid after the call.
    static const CloudDriveDialogTexts googleDrive{
        QStringLiteral("Connect to Google Drive"), QStringLiteral("Use local sync folder (recommended)"),
        QStringLiteral("Use Google Drive API"),    QStringLiteral("⚠ Google Drive desktop app not detected"),
        QStringLiteral("you@gmail.com"),           QStringLiteral("Sync folder not found")};
    static const CloudDriveDialogTexts oneDrive{
        QStringLiteral("Connect to OneDrive"),     QStringLiteral("Use local sync folder (recommended)"),
        QStringLiteral("Use Microsoft Graph API"), QStringLiteral("⚠ OneDrive desktop app not detected"),
        QStringLiteral("you@outlook.com"),         QStringLiteral("Sync folder not found")};
    static const CloudDriveDialogTexts dropbox{
        QStringLiteral("Connect to Dropbox"), QStringLiteral("Use local Dropbox folder (recommended)"),
        QStringLiteral("Use Dropbox API"),    QStringLiteral("⚠ Dropbox desktop app not detected"),
        QStringLiteral("you@example.com"),    QStringLiteral("Dropbox folder not found")};
    switch (kind) {
    case CloudDriveKind::googleDrive: return googleDrive;
    case CloudDriveKind::oneDrive: return oneDrive;
    case CloudDriveKind::dropbox: return dropbox;
    }
    return googleDrive;
}

std::optional<CloudSyncFolder> detect(CloudDriveKind kind, const QString& home)
{
    switch (kind) {
    case CloudDriveKind::googleDrive: return GoogleDriveProvider::detectCloudStorageFolder(home);
    case CloudDriveKind::oneDrive: return OneDriveProvider::detectCloudStorageFolder(home);
    case CloudDriveKind::dropbox:
        // This detection gives a bare path, so the account label is filled in here.
        if (const std::optional<QString> path = DropboxProvider::detectCloudStorageFolder(home))
            return CloudSyncFolder{*path, QStringLiteral("Local")};
        return std::nullopt;
    }
    return std::nullopt;
}

QString folderLine(CloudDriveKind kind, const std::optional<CloudSyncFolder>& found)
{
    if (!found)
        return texts(kind).notDetected;
    switch (kind) {
    case CloudDriveKind::googleDrive: return QStringLiteral("✓ Google Drive folder found: ") + found->path;
    case CloudDriveKind::oneDrive: return QStringLiteral("✓ OneDrive folder found: ") + found->account;
    case CloudDriveKind::dropbox:
        // Shows the last path component alone: /home/ann/Dropbox reads as ~/Dropbox.
        return QStringLiteral("✓ Dropbox folder found: ~/") + QFileInfo(found->path).fileName();
    }
    return {};
}

// The values are filled in even when error is set, so a caller must look at error first. The token
// is not trimmed, so one made of spaces counts as entered.
Account account(const CloudDriveAccountFields& fields)
{
    Account result{trimmedSpaces(fields.account), fields.accessToken, {}};
    if (result.account.isEmpty())
        result.error = QStringLiteral("Please enter an account ID");
    else if (result.accessToken.isEmpty())
        result.error = QStringLiteral("Please enter an access token");
    return result;
}

std::shared_ptr<CloudDriveProvider> syncFolderProvider(CloudDriveKind kind, CloudDriveEnvironment environment)
{
    switch (kind) {
    case CloudDriveKind::googleDrive: return GoogleDriveProvider::fromCloudStorage(std::move(environment));
    case CloudDriveKind::oneDrive: return OneDriveProvider::fromCloudStorage(std::move(environment));
    case CloudDriveKind::dropbox: return DropboxProvider::fromCloudStorage(std::move(environment));
    }
    return nullptr;
}

}  // namespace CloudDriveConnectionForm
