/*
 * Walks an OpenSSH client configuration line by line and collects one record per alias, following
 * Include lines by recursion. parse() and include() call each other and share one ParseState,
 * which carries the growing host list, the aliases already taken and the paths already read. Files
 * are reached through the two functions in Files, so the same walk works on the disk or on a
 * substitute. hosts() starts the walk, then lends the user, port and identity file of the "*"
 * record to aliases that lack them and drops that record.
 */
#include "TessalCore/sftp/SSHConfig.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/platform/AppPaths.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <glob.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMostFiles = 32;

// One state serves all levels of the Include recursion. files is a reference, so the caller's
// Files must outlive the walk.
struct ParseState
{
    std::vector<SSHConfigHost> hosts;
    QSet<QString> seen;
    QSet<QString> visited;
    const SSHConfig::Files& files;
};

constexpr qsizetype kMostBytes = 1 << 20;

// A file over the limit gives nothing rather than its first part: 1048576 bytes pass, one more
// fails.
std::optional<QByteArray> readRegularFile(const QString& path)
{
    // O_NONBLOCK keeps the open itself from waiting for a writer when the path is a pipe. The type
    // is checked afterwards on the descriptor, so the check and the reads concern the same file.
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status
    {
    };
    QByteArray bytes;
    bool readable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char buffer[8192];
    while (readable) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Only a read of 0, the end of the file, leaves readable true; an error or a piece that
        // would pass the limit clears it.
        if (got <= 0 || bytes.size() + got > kMostBytes) {
            readable = got == 0;
            break;
        }
        bytes.append(buffer, qsizetype(got));
    }
    ::close(fd);
    if (!readable)
        return std::nullopt;
    return bytes;
}

// Keeps the slash after the tilde, so "~/x" becomes the home folder followed by "/x". A "~name"
// form comes back unchanged.
QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return AppPaths::homeDir();
    if (path.startsWith(QLatin1String("~/")))
        return AppPaths::homeDir() + path.mid(1);
    return path;
}

// Gives the key used in visited. The path is cleaned as text only, so a file also reached through
// a symbolic link counts as another file.
QString standardised(const QString& path)
{
    return QDir::cleanPath(expandTilde(path));
}

QStringList globbed(const QString& pattern)
{
    glob_t matches{};
    QStringList paths;
    // Without flags, glob sorts its matches and reports a pattern that matches nothing as an
    // error, which gives an empty list here.
    if (::glob(PathCodec::encode(pattern).constData(), 0, nullptr, &matches) == 0) {
        for (size_t i = 0; i < matches.gl_pathc; ++i)
            paths.append(PathCodec::decode(matches.gl_pathv[i]));
    }
    ::globfree(&matches);
    return paths;
}

void parse(const QString& file, ParseState& state);

void include(const QString& value, ParseState& state)
{
    for (const QString& token : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString path = expandTilde(token);
        if (!path.startsWith(QLatin1Char('/')))
            path = AppPaths::homeDir() + QStringLiteral("/.ssh/") + path;
        for (const QString& match : state.files.match(path))
            parse(match, state);
    }
}

void setFirst(std::optional<QString>& field, const QString& value)
{
    if (!field)
        field = value;
}

void parse(const QString& file, ParseState& state)
{
    const QString path = standardised(file);
    if (state.visited.contains(path) || state.visited.size() >= kMostFiles)
        return;
    const std::optional<QByteArray> bytes = state.files.read(path);
    const std::optional<QString> text = bytes ? decodeStrictUtf8(*bytes) : std::nullopt;
    if (!text)
        return;
    // Marked before the lines are parsed, so a file that includes itself is turned away on the
    // second entry. Files that could not be read or decoded never get here and use up none of the
    // limit.
    state.visited.insert(path);

    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression separator(QStringLiteral("[ \\t=]"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression valueEdges(QStringLiteral("^[ \\t=\"]+|[ \\t=\"]+$"));
    // Indices into state.hosts of the aliases the current Host line added. Pointers would not do,
    // since push_back may move the records.
    std::vector<size_t> block;
    // A CR LF pair splits into an extra empty piece, which the check for empty lines drops.
    for (const QString& raw : text->split(lineBreaks)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype split = line.indexOf(separator);
        // -1 means a keyword with no value, 0 a line that starts with "=".
        if (split <= 0)
            continue;
        const QString keyword = line.left(split).toLower();
        // Only the first separator is cut off here and valueEdges takes the rest: "Port = 22"
        // leaves "= 22", then "22". Blanks inside the value stay.
        const QString value = line.mid(split + 1).remove(valueEdges);
        if (value.isEmpty())
            continue;
        if (keyword == QLatin1String("host")) {
            block.clear();
            for (const QString& pattern : value.split(blanks, Qt::SkipEmptyParts)) {
                // A lone "*" passes as an ordinary alias, so that hosts() can find its record
                // later.
                const bool wildcard = pattern != QLatin1String("*")
                    && (pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'))
                        || pattern.startsWith(QLatin1Char('!')));
                // After "Host a b", a later "Host b c" puts only c in its block, so the settings
                // there cannot touch b.
                if (wildcard || state.seen.contains(pattern))
                    continue;
                state.seen.insert(pattern);
                state.hosts.push_back(SSHConfigHost{pattern, {}, {}, {}, {}, {}});
                block.push_back(state.hosts.size() - 1);
            }
        } else if (keyword == QLatin1String("match")) {
            block.clear();
        } else if (keyword == QLatin1String("include")) {
            include(value, state);
            block.clear();
        } else {
            for (size_t index : block) {
                SSHConfigHost& host = state.hosts[index];
                if (keyword == QLatin1String("hostname"))
                    setFirst(host.hostName, value);
                else if (keyword == QLatin1String("user"))
                    setFirst(host.user, value);
                else if (keyword == QLatin1String("identityfile"))
                    setFirst(host.identityFile, value);
                else if (keyword == QLatin1String("proxyjump"))
                    setFirst(host.proxyJump, value);
                else if (keyword == QLatin1String("port") && !host.port) {
                    // The pattern admits nothing but ASCII digits after an optional sign, and ok
                    // is false on overflow. A refused value leaves port empty, so a later Port
                    // line of the block can still set it.
                    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
                    bool ok = false;
                    const qint64 port = value.toLongLong(&ok);
                    if (ok && number.match(value).hasMatch())
                        host.port = port;
                }
            }
        }
    }
}

}  // namespace

// GoogleTest picks this up to print a host in a failed comparison; "-" stands for an absent value.
void PrintTo(const SSHConfigHost& host, std::ostream* os)
{
    *os << host.alias.toStdString()
        << " hostName=" << host.hostName.value_or(QStringLiteral("-")).toStdString()
        << " user=" << host.user.value_or(QStringLiteral("-")).toStdString()
        << " port=" << (host.port ? std::to_string(*host.port) : std::string("-"))
        << " identityFile=" << host.identityFile.value_or(QStringLiteral("-")).toStdString()
        << " proxyJump=" << host.proxyJump.value_or(QStringLiteral("-")).toStdString();
}

namespace SSHConfig {

const Files& diskFiles()
{
    static const Files files{readRegularFile, globbed};
    return files;
}

std::vector<SSHConfigHost> hosts(const QString& configPath)
{
    return hosts(configPath, diskFiles());
}

std::vector<SSHConfigHost> hosts(const QString& configPath, const Files& files)
{
    ParseState state{{}, {}, {}, files};
    parse(configPath, state);
    const auto star = std::find_if(state.hosts.begin(), state.hosts.end(), [](const SSHConfigHost& host) {
        return host.alias == QLatin1String("*");
    });
    if (star == state.hosts.end())
        return state.hosts;
    // Host name and proxy jump are not lent, so an alias without them keeps them absent.
    const SSHConfigHost defaults = *star;
    std::vector<SSHConfigHost> result;
    for (SSHConfigHost host : state.hosts) {
        if (host.alias == QLatin1String("*"))
            continue;
        if (!host.user)
            host.user = defaults.user;
        if (!host.port)
            host.port = defaults.port;
        if (!host.identityFile)
            host.identityFile = defaults.identityFile;
        result.push_back(std::move(host));
    }
    return result;
}

}  // namespace SSHConfig
