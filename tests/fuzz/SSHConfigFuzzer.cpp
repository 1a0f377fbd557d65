// Feeds arbitrary bytes, as a user's ~/.ssh/config and the files it
// includes, to the reader of its host aliases. The pieces between NUL bytes
// become config, a.conf and conf.d/b.conf in the .ssh folder of a temporary
// home; every read and every Include glob is bounded to that home, so no
// input reaches the rest of the disk. An alias is one concrete name (no
// blank, wildcard or negation), given once; no value is empty or spans lines.

#include "TessalCore/sftp/SSHConfig.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ssh_config_fuzzer {

QTemporaryDir& home()
{
    static QTemporaryDir folder;
    return folder;
}

const QStringList& fileNames()
{
    static const QStringList names{QStringLiteral("config"), QStringLiteral("a.conf"),
                                   QStringLiteral("conf.d/b.conf")};
    return names;
}

bool inHome(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(home().path() + QLatin1Char('/')) && !clean.contains(QLatin1String("/../"));
}

const SSHConfig::Files& boundedFiles()
{
    static const SSHConfig::Files files{
        [](const QString& path) { return inHome(path) ? SSHConfig::diskFiles().read(path) : std::nullopt; },
        [](const QString& pattern) {
            return inHome(pattern) ? SSHConfig::diskFiles().match(pattern) : QStringList();
        }};
    return files;
}

bool spansLines(const std::optional<QString>& value)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    return value && (value->isEmpty() || value->contains(lineBreak));
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("HOME", home().path().toUtf8());
    QDir(home().path()).mkpath(QStringLiteral(".ssh/conf.d"));
    writeFuzzSeeds(
        {QByteArrayLiteral("Host *\n  User deploy\n  Port 2200\n  IdentityFile ~/.ssh/k\n"
                           "Host web db\n  HostName web.example\n  ProxyJump bastion:2222\n"
                           "Host *.lan !x db?\n  User nobody\n"),
         QByteArrayLiteral("HOST a\n  hostname=\"h\"\n  USER = \"u\"\r\n  Port\t= 22\nMatch user root\n"
                           "  Port 1\nInclude a.conf conf.d/*.conf\n\0Host froma\n  Port +7\n"
                           "Include ~/.ssh/config\n\0Host fromb\n  User b\n  Port 99999999999999999999\n"),
         QByteArrayLiteral("Host main\n  Include conf.d/*\n  User after\n\0\0Host main\n  User inner\n")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> pieces
        = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString ssh = home().path() + QStringLiteral("/.ssh/");
    for (qsizetype i = 0; i < fileNames().size(); ++i) {
        QFile file(ssh + fileNames().at(i));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        if (i < pieces.size())
            file.write(pieces.at(i));
    }
    QSet<QString> aliases;
    for (const SSHConfigHost& host : SSHConfig::hosts(ssh + fileNames().first(), boundedFiles())) {
        if (host.alias.isEmpty() || host.alias.contains(QLatin1Char(' '))
            || host.alias.contains(QLatin1Char('\t')) || host.alias.contains(QLatin1Char('*'))
            || host.alias.contains(QLatin1Char('?')) || host.alias.startsWith(QLatin1Char('!'))
            || aliases.contains(host.alias))
            std::abort();
        aliases.insert(host.alias);
        if (spansLines(host.hostName) || spansLines(host.user) || spansLines(host.identityFile)
            || spansLines(host.proxyJump))
            std::abort();
    }
    return 0;
}

}  // namespace ssh_config_fuzzer
