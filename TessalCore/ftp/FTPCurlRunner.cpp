/*
 * Builds curl command lines for FTP requests and runs them. The operations put together their own
 * options, end them with a URL and hand them to run, which adds the leading option, feeds the
 * login through standard input and turns the outcome into a CurlResult. transfer is the one that
 * leaves its child to the thread's transfer token and can read output as it arrives; upload shares
 * its argument builder but not that registration. Remote paths pass through pathBytes, whether
 * they end up in a URL or in a raw command.
 */
#include "TessalCore/ftp/FTPCurlRunner.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/CurlProgress.h"
#include "TessalCore/ftp/CurlTrace.h"
#include "TessalCore/http/HttpDate.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/transfer/TransferScope.h"

namespace {

const QString kConnectTimeout = QStringLiteral("--connect-timeout");

QString absolute(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

// "Last-Modified: Tue, 15 Nov 1994 12:45:26 GMT" among curl's header lines.
std::optional<QDateTime> lastModified(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        // Splits at the first colon only, since the time holds colons too; trimming drops the
        // carriage return that ends a header line.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Last-Modified", Qt::CaseInsensitive) == 0)
            return HttpDate::parse(QByteArrayView(line).sliced(colon + 1).trimmed());
    }
    return std::nullopt;
}

}  // namespace

// Keeps a reference to defaults, which must outlive the runner; config and tools are held as its
// own copies.
FTPCurlRunner::FTPCurlRunner(FTPConnectionConfig config, FTPCurlTools tools, const UserDefaults& defaults)
    : m_config(std::move(config))
    , m_tools(std::move(tools))
    , m_defaults(defaults)
{
}

FTPFilenameEncoding FTPCurlRunner::encoding() const
{
    return FTPFilenameEncodings::forHost(m_defaults, m_config.host);
}

QByteArray FTPCurlRunner::percentEncoded(const QByteArray& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(path.size() * 3);
    for (const char c : path) {
        if (isUnreserved(c)) {
            encoded.append(c);
            continue;
        }
        // Where char is signed, the byte 0xE9 would be negative and index kHex out of range; as
        // unsigned it gives 14 and 9, so "%E9".
        const auto byte = static_cast<unsigned char>(c);
        encoded.append('%').append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
    }
    return encoded;
}

QByteArray FTPCurlRunner::configLine(const QString& userArg)
{
    QByteArray escaped;
    // A raw line feed would end the option early and leave the rest of the password to be read as
    // another line; the escapes keep the value on one line.
    for (const char c : userArg.toUtf8()) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '"': escaped += "\\\""; break;
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return "user = \"" + escaped + "\"\n";
}

QByteArray FTPCurlRunner::pathBytes(const QString& path) const
{
    return FTPFilenameEncodings::encode(absolute(path), encoding());
}

QString FTPCurlRunner::fileURL(const QString& path) const
{
    // Percent-encoding leaves ASCII only, so fromLatin1 loses nothing. The path "/é" ends the URL
    // as "/%E9" for a Latin-1 host and as "/%C3%A9" for a UTF-8 one.
    return m_config.baseURL() + QString::fromLatin1(percentEncoded(pathBytes(path)));
}

QString FTPCurlRunner::listingURL(const QString& path) const
{
    // The trailing slash makes curl treat the path as a folder and list it instead of fetching a
    // file.
    return fileURL(path) + QLatin1Char('/');
}

QString FTPCurlRunner::rootURL() const
{
    return m_config.baseURL() + QLatin1Char('/');
}

QStringList FTPCurlRunner::tlsArgs() const
{
    if (!m_config.useTLS)
        return {};
    // "--ssl" alone would go on unencrypted when the server refuses TLS; "--ssl-reqd" makes the
    // run fail instead.
    QStringList args{QStringLiteral("--ssl"), QStringLiteral("--ssl-reqd")};
    if (!m_tools.caFile.isEmpty())
        args << QStringLiteral("--cacert") << m_tools.caFile;
    return args;
}

QStringList FTPCurlRunner::arguments(const QStringList& own) const
{
    // "-q" only works as the very first argument.
    return QStringList{QStringLiteral("-q")} + own;
}

QString FTPCurlRunner::commandText(const Command& command, const char* prefix) const
{
    // curl takes off the "-" first and then looks for "*", so the order matters: an optional DELE
    // of /a after a transfer reads "-*DELE /a". The space is added here and is not part of verb.
    const QByteArray line = prefix + QByteArray(command.optional ? "*" : "") + command.verb.toUtf8() + ' '
        + pathBytes(command.path);
    return PathCodec::decode(line);
}

CurlResult FTPCurlRunner::run(const QStringList& own, bool registered,
                              const std::function<void(const QByteArray&)>& onOutput) const
{
    ProcessRequest request;
    request.program = m_tools.curl;
    request.arguments = arguments(own);
    request.input = configLine(m_config.curlUserArg());
    if (onOutput) {
        request.onOutput = onOutput;
        request.keepOutput = false;
    }
    CurlResult result;
    try {
        // Only transfers answer to pause and cancel: the other runs are
        // short and are left to finish.
        std::optional<TransferScope> detached;
        // The scope with null arguments keeps the thread's token away from this run; declared
        // outside the condition, it lasts until runToEnd has returned.
        if (!registered)
            detached.emplace(nullptr, nullptr);
        ProcessResult finished = ProcessRunner::runToEnd(request);
        result.output = std::move(finished.standardOutput);
        result.error = std::move(finished.standardError);
        // A child ended by a signal has no exit status of curl's own, so -1 keeps it from passing
        // as success or as a connection loss.
        result.status = finished.terminatingSignal != 0 ? -1 : finished.exitCode;
    } catch (const TessalError& error) {
        result.startFailure = error.errorDescription();
    }
    return result;
}

CurlResult FTPCurlRunner::list(const QString& path) const
{
    return run(QStringList{QStringLiteral("-sS"), QStringLiteral("-l"), kConnectTimeout, QStringLiteral("10"),
                           QStringLiteral("-K"), QStringLiteral("-")}
               + tlsArgs() + QStringList{listingURL(path)});
}

CurlResult FTPCurlRunner::listDetailed(const QString& path, const std::optional<QString>& command) const
{
    // The listing as the server sent it, from the dump of the received data.
    QStringList own{QStringLiteral("-s"), kConnectTimeout,      QStringLiteral("10"),
                    QStringLiteral("-K"), QStringLiteral("-"),  QStringLiteral("--trace"),
                    QStringLiteral("-"),  QStringLiteral("-o"), QStringLiteral("/dev/null")};
    // The leading "*" lets the listing go on when a server rejects OPTS MLST; without a command
    // this comparison is false and a plain LIST is sent.
    if (command == QLatin1String("MLSD"))
        own << QStringLiteral("-Q") << QStringLiteral("*OPTS MLST type;size;modify;unix.mode;");
    own << tlsArgs();
    if (command)
        own << QStringLiteral("-X") << *command;
    own << listingURL(path);
    CurlResult result = run(own);
    // The dump goes to standard output, so the listing itself is sent to /dev/null to keep it from
    // mixing in. Decoding also happens after a failed run; status and error stay as they were.
    result.output = CurlTrace::receivedData(result.output);
    return result;
}

std::optional<QDateTime> FTPCurlRunner::fetchMDTM(const QString& path) const
{
    const CurlResult result = run(QStringList{QStringLiteral("-s"), QStringLiteral("-I"), kConnectTimeout,
                                              QStringLiteral("10"), QStringLiteral("-K"), QStringLiteral("-")}
                                  + tlsArgs() + QStringList{fileURL(path)});
    if (!result.succeeded())
        return std::nullopt;
    return lastModified(result.output);
}

CurlResult FTPCurlRunner::download(const QString& path) const
{
    return run(QStringList{QStringLiteral("-s"), kConnectTimeout, QStringLiteral("10"), QStringLiteral("-K"),
                           QStringLiteral("-")}
               + tlsArgs() + QStringList{fileURL(path)});
}

CurlResult FTPCurlRunner::upload(const QString& localPath, const QString& remotePath,
                                 const TransferExtras& extras) const
{
    return run(transferArguments(Direction::upload, remotePath, localPath, 0, false, extras));
}

CurlResult FTPCurlRunner::commands(const QList<Command>& commands) const
{
    QStringList own{QStringLiteral("-s"), kConnectTimeout, QStringLiteral("10"), QStringLiteral("-K"),
                    QStringLiteral("-")};
    for (const Command& command : commands)
        own << QStringLiteral("-Q") << commandText(command);
    // curl needs a URL to connect to; after the commands it lists the root, so that listing lands
    // in output and its failure fails the run.
    own << tlsArgs() << rootURL();
    return run(own);
}

QStringList FTPCurlRunner::transferArguments(Direction direction, const QString& remotePath,
                                             const QString& localPath, qint64 capBytesPerSecond,
                                             bool withProgress, const TransferExtras& extras) const
{
    QStringList own;
    // The bar goes to standard output ("--stderr -"), where it is read as it is drawn.
    if (withProgress)
        own << QStringLiteral("--progress-bar") << QStringLiteral("--stderr") << QStringLiteral("-");
    else
        own << QStringLiteral("-s");
    own << kConnectTimeout << QStringLiteral("30") << QStringLiteral("-K") << QStringLiteral("-");
    // "-" would be standard output or input to curl.
    const QString file
        = localPath.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + localPath : localPath;
    own << (direction == Direction::download ? QStringLiteral("-o") : QStringLiteral("-T")) << file;
    // curl appends to the local file from there on.
    if (extras.resumeFrom > 0)
        own << QStringLiteral("-C") << QString::number(extras.resumeFrom);
    if (capBytesPerSecond >= 1)
        own << QStringLiteral("--limit-rate") << QString::number(capBytesPerSecond);
    for (const Command& command : extras.afterTransfer)
        own << QStringLiteral("-Q") << commandText(command, "-");
    own << tlsArgs() << fileURL(remotePath);
    return own;
}

CurlResult FTPCurlRunner::transfer(Direction direction, const QString& remotePath, const QString& localPath,
                                   qint64 capBytesPerSecond, const std::function<void(double)>& progress,
                                   const TransferExtras& extras) const
{
    const QStringList own
        = transferArguments(direction, remotePath, localPath, capBytesPerSecond, bool(progress), extras);
    std::function<void(const QByteArray&)> onOutput;
    if (progress) {
        // progress is captured by reference: run blocks until curl has ended, so the handler is
        // not needed past this call.
        onOutput = [&progress](const QByteArray& chunk) {
            for (const double fraction : CurlProgress::fractions(chunk))
                progress(fraction);
        };
    }
    CurlResult result = run(own, true, onOutput);
    // 1.0 marks the end of the run, not success: it also follows a nonzero status, so callers must
    // check the result. A curl that could not start sends none.
    if (progress && result.startFailure.isEmpty())
        progress(1.0);
    return result;
}
