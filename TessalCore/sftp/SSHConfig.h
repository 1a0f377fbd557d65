#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

// One concrete host alias of the user's OpenSSH client configuration, with
// the settings a connection form needs. Absent means the configuration gave
// no usable value.
struct SSHConfigHost
{
    QString alias;
    std::optional<QString> hostName;
    std::optional<QString> user;
    std::optional<qint64> port;
    // As written: a leading "~" is not expanded.
    std::optional<QString> identityFile;
    std::optional<QString> proxyJump;

    bool operator==(const SSHConfigHost&) const = default;
};

void PrintTo(const SSHConfigHost& host, std::ostream* os);

// Reads ~/.ssh/config and the files its Include lines name. Never runs ssh
// and never fails: what cannot be read is skipped.
namespace SSHConfig {

// The aliases of the "Host" lines without wildcards or negation, in order,
// each with the first value of each setting in its first block (the same
// alias in a later block, in any file, is ignored). "Match" blocks apply to
// no alias. User, port and identity file come from the "Host *" block where
// an alias has none. At most 32 files are read; a file is read once.
std::vector<SSHConfigHost> hosts(const QString& configPath);

// Where the reader finds its files: the disk, or a folder a test bounds it to.
struct Files
{
    // The bytes of a file, nothing when it cannot be read.
    std::function<std::optional<QByteArray>(const QString& path)> read;
    // The paths a glob pattern names, sorted.
    std::function<QStringList(const QString& pattern)> match;
};

// Regular files of at most 1 MiB: a device or a pipe an Include names is
// skipped rather than waited for or read without end.
const Files& diskFiles();

std::vector<SSHConfigHost> hosts(const QString& configPath, const Files& files);

}  // namespace SSHConfig
