#pragma once

#include "TessalCore/ftp/CurlResult.h"
#include "TessalCore/ftp/FTPConnectionConfig.h"
#include "TessalCore/ftp/FTPCurlTools.h"
#include "TessalCore/ftp/FTPFilenameEncoding.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>

class UserDefaults;

// Every request to an FTP server is one run of curl through ProcessRunner.
// The user and password reach curl as a configuration line on its standard
// input ("-K -"), never in its arguments, and "-q" comes first so no
// ~/.curlrc can turn off certificate checks or add options. Paths go out in
// the host's file-name encoding, percent-encoded in URLs. Blocking and
// thread-safe; never on the GUI thread. Runs never throw: every outcome is a
// CurlResult.
class FTPCurlRunner
{
public:
    // defaults: where the host's file-name encoding is read, on every run.
    FTPCurlRunner(FTPConnectionConfig config, FTPCurlTools tools, const UserDefaults& defaults);

    const FTPConnectionConfig& config() const { return m_config; }
    FTPFilenameEncoding encoding() const;

    // Only unreserved characters and "/" stay; every other byte becomes %XX,
    // so curl reads no ";type=", "#" or "?" out of a name.
    static QByteArray percentEncoded(const QByteArray& path);
    // The line on curl's standard input: user = "<value>" with backslash,
    // quote, tab, line feed and carriage return escaped.
    static QByteArray configLine(const QString& userArg);
    // baseURL and the encoded absolute path.
    QString fileURL(const QString& path) const;
    // fileURL and "/": the root gives baseURL + "//".
    QString listingURL(const QString& path) const;
    QString rootURL() const;
    // "--ssl" and "--ssl-reqd" (and the CA file, if any) with TLS, else none.
    QStringList tlsArgs() const;
    // The full argument vector after the program for a run's own arguments.
    QStringList arguments(const QStringList& own) const;

    // Name list of the folder ("-l"): the login test. Runs with "-S", so a
    // failure carries curl's own message.
    CurlResult list(const QString& path) const;
    // The LIST, or with a command ("MLSD") that listing instead; MLSD asks
    // for the files' modes too ("OPTS MLST"), where the server offers them.
    CurlResult listDetailed(const QString& path, const std::optional<QString>& command) const;
    // The file's modification time from MDTM; nothing on any failure.
    std::optional<QDateTime> fetchMDTM(const QString& path) const;
    // The whole file into output.
    CurlResult download(const QString& path) const;
    // Raw commands ("MKD ", "DELE ", "RMD ", "RNFR ", "RNTO ", "SITE CHMOD
    // 644 " and a path) sent in order after login; a command marked optional
    // (curl's "*" prefix) may fail without failing the run.
    struct Command
    {
        QString verb;
        QString path;
        bool optional = false;
    };
    CurlResult commands(const QList<Command>& commands) const;

    // What a transfer asks besides its bytes: where a download goes on (the
    // local file holds that many bytes already), and the commands sent once
    // an upload has arrived whole (none of them runs after a failed one).
    // Value-initialise it ("{}"): a default argument of the class cannot
    // use member initialisers.
    struct TransferExtras
    {
        qint64 resumeFrom;
        QList<Command> afterTransfer;
    };
    // The whole local file, without progress; like the other runs, and
    // unlike transfer(), not stopped by the thread's transfer token.
    CurlResult upload(const QString& localPath, const QString& remotePath,
                      const TransferExtras& extras = {}) const;

    // A download ("-o") or upload ("-T") between a local file and the server,
    // registered with the thread's transfer token (pause, resume, cancel)
    // and capped by curl itself at capBytesPerSecond when above 0. With
    // progress, curl's bar is read as it is drawn and each fraction handed
    // on, on this thread, then a last 1.0.
    enum class Direction { download, upload };
    CurlResult transfer(Direction direction, const QString& remotePath, const QString& localPath,
                        qint64 capBytesPerSecond, const std::function<void(double)>& progress,
                        const TransferExtras& extras = {}) const;
    QStringList transferArguments(Direction direction, const QString& remotePath, const QString& localPath,
                                  qint64 capBytesPerSecond, bool withProgress,
                                  const TransferExtras& extras = {}) const;

private:
    // Runs curl with own arguments. registered: the child is left to the
    // thread's transfer token; otherwise no token reaches it.
    CurlResult run(const QStringList& own, bool registered = false,
                   const std::function<void(const QByteArray&)>& onOutput = {}) const;
    // The path's bytes in the host's encoding, made absolute.
    QByteArray pathBytes(const QString& path) const;
    // A command line as curl must send it: the verb and the path's bytes,
    // carried through the argument vector unchanged; prefix is curl's "-"
    // for a command after the transfer.
    QString commandText(const Command& command, const char* prefix = "") const;

    const FTPConnectionConfig m_config;
    const FTPCurlTools m_tools;
    const UserDefaults& m_defaults;
};
