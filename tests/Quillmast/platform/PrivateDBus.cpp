/*
 * Starts a dbus-daemon with a configuration written into the given folder and keeps its address
 * and process id until the destructor stops it. A failure on the way leaves the address empty,
 * which is how callers notice it.
 */
#include "tests/Quillmast/platform/PrivateDBus.h"

#include "TessalCore/core/PathCodec.h"

#include <QFile>
#include <QProcess>

#include <csignal>

namespace test {

PrivateDBus::PrivateDBus(const QString& folder, const QString& type)
{
    QFile config(folder + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return;
    // Without the eavesdrop rules the daemon's own replies are refused.
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>"
                 + type.toUtf8() + "</type><listen>unix:dir=" + PathCodec::encode(folder)
                 + "</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Closing flushes the text to disk before the daemon reads it.
    config.close();
    QProcess daemon;
    // With --fork the started process exits once the daemon runs in the background, so
    // waitForFinished can return and the daemon outlives this QProcess.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--fork"),
                  QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
    daemon.waitForFinished(30000);
    const QStringList lines
        = QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The address and the process id are expected on one line each, in that order.
    if (lines.size() != 2)
        return;
    m_address = lines.at(0);
    m_pid = lines.at(1).toLongLong();
}

PrivateDBus::~PrivateDBus()
{
    // The check matters: kill with a pid of 0 would signal the test's own process group.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

}  // namespace test
