#include "tests/TessalCore/sftp/PeerAccount.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/support/SshdPeer.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

PeerAccount::PeerAccount(const QString& user, const QString& folderName)
{
    SshdPeer& peer = SshdPeer::shared();
    if (!peer.isRunning()) {
        m_failure = peer.failure();
        return;
    }
    SFTPConnectionConfig config;
    config.host = peer.host();
    config.port = peer.port();
    config.username = user;
    if (user == QLatin1String("qmkey")) {
        config.privateKeyPath = peer.keyPath(user);
        config.password = SshdPeer::passphrase();
    } else {
        config.password = SshdPeer::password();
    }
    SSHTools tools;
    tools.leadingOptions = peer.clientOptions();
    m_provider = std::make_unique<SFTPProvider>(config, QStringLiteral("~"), tools, &m_defaults, &m_log);
    try {
        m_provider->connect();
    } catch (const TessalError& error) {
        m_failure = QStringLiteral("connect as ") + user + QStringLiteral(": ") + error.errorDescription();
        return;
    }
    const QString home = peer.homeOf(user);
    struct stat status;
    if (::stat(PathCodec::encode(home).constData(), &status) != 0) {
        m_failure = QStringLiteral("no home folder ") + home;
        return;
    }
    m_uid = status.st_uid;
    m_folder = home + QLatin1Char('/') + folderName;
    ProcessRequest remove;
    remove.program = QStringLiteral("rm");
    remove.arguments = {QStringLiteral("-rf"), QStringLiteral("--"), m_folder};
    ProcessRunner::run(remove);
    if (::mkdir(PathCodec::encode(m_folder).constData(), 0755) != 0)
        m_failure = QStringLiteral("cannot make ") + m_folder;
    else
        handOver();
}

void PeerAccount::write(const QString& name, const QByteArray& content) const
{
    const int fd = ::open(PathCodec::encode(path(name)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path(name).toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

QByteArray PeerAccount::read(const QString& name) const
{
    QByteArray content;
    const int fd = ::open(PathCodec::encode(path(name)).constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

bool PeerAccount::exists(const QString& name) const
{
    struct stat status;
    return ::lstat(PathCodec::encode(path(name)).constData(), &status) == 0;
}

QStringList PeerAccount::names(const QString& below) const
{
    QStringList found;
    DIR* dir = ::opendir(PathCodec::encode(below.isEmpty() ? m_folder : path(below)).constData());
    if (!dir)
        return {QStringLiteral("<no folder>")};
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = PathCodec::decode(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            found << name;
    }
    ::closedir(dir);
    found.sort();
    return found;
}

QByteArray PeerAccount::run(const QString& program, const QStringList& arguments) const
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingDirectory = m_folder;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_TRUE(result.succeeded()) << program.toStdString() << ": " << result.standardError.toStdString();
    return result.standardOutput;
}

void PeerAccount::handOver() const
{
    run(QStringLiteral("chown"),
        {QStringLiteral("-R"), QStringLiteral("-h"),
         QString::number(m_uid) + QLatin1Char(':') + QString::number(m_uid), QStringLiteral("--"), m_folder});
}

QStringList PeerAccount::logLines()
{
    m_log.flush();
    const int fd = ::open(PathCodec::encode(m_files(QStringLiteral("diagnostic.log"))).constData(), O_RDONLY);
    QByteArray content;
    if (fd >= 0) {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            content.append(buffer, got);
        ::close(fd);
    }
    return QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->generate() & 0xff);
    return bytes;
}

}  // namespace test
