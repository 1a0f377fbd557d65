#pragma once

#include <QString>

class FileTransferAbility;
class TessalProvider;
class TransferSettings;

// Copies a whole folder between the local disk and a provider, one entry
// after another, depth first: each folder is made before its contents, and
// every file streams through bounded pieces. It decides no conflicts,
// retries nothing and reports no progress; the first failure ends the walk
// and is thrown as it came, leaving what was done in place. The bound
// transfer token stops it between entries and inside the running file.
// Blocking: runs on the transfer pool.
class ProviderTreeWalk
{
public:
    explicit ProviderTreeWalk(const TransferSettings& settings);

    // normalizeNames applies the upload naming rule to every entry (and the
    // existence probe of remoteMayExist). A link to a folder is walked as a
    // folder, but a folder already on the way down from the top (a link
    // loop) is not entered again.
    void uploadDirectoryToProvider(const QString& localPath, const QString& remotePath,
                                   TessalProvider& provider, bool normalizeNames, bool remoteMayExist) const;
    // Every remote name passes RemoteNames::localChild; an unsafe one ends
    // the walk with invalidPath. Existing local files are replaced whole.
    void downloadDirectoryFromProvider(const QString& remotePath, const QString& localPath,
                                       TessalProvider& provider) const;
    // The same with each file through the provider's transfer ability
    // (see SftpFileTransfer), resuming as the settings allow; names always
    // follow the upload naming rule.
    void uploadDirectoryThrough(const QString& localPath, const QString& remotePath, TessalProvider& provider,
                                FileTransferAbility& transfers, bool remoteMayExist) const;
    void downloadDirectoryThrough(const QString& remotePath, const QString& localPath,
                                  TessalProvider& provider, FileTransferAbility& transfers) const;

    // Makes a local folder of a download and its missing parents; one that
    // exists is fine. Throws the write error (permissionDenied,
    // alreadyExists for a file in the way, notADirectory ...) naming the path.
    static void makeLocalFolder(const QString& path);

private:
    void upload(const QString& localPath, const QString& remotePath, TessalProvider& provider,
                FileTransferAbility* transfers, bool normalizeNames, bool remoteMayExist) const;
    void download(const QString& remotePath, const QString& localPath, TessalProvider& provider,
                  FileTransferAbility* transfers) const;

    const TransferSettings& m_settings;
};
