/*
 * Starts a private GVfs through a shell script and points this process's environment at it while
 * the object lives. The constructor reads the values the script left in peer.env, saves the two
 * variables it replaces and then sets them; the destructor puts them back before it stops the
 * session. The variables belong to the whole process, so overlapping sessions have to end in the
 * reverse order of their start.
 */
#include "tests/support/GvfsSession.h"

#include <QFile>
#include <QHash>
#include <QProcess>

namespace test {

namespace {

const QString kGvfsScript = QStringLiteral(QM_PEERS_DIR "/gvfs.sh");

QString run(const QString& command, const QString& folder)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), {kGvfsScript, command, folder});
    // After a minute the script is killed; the wait below then reaps it, and what it had printed
    // still comes back.
    if (!script.waitForFinished(60000))
        script.kill();
    script.waitForFinished();
    return QString::fromUtf8(script.readAll());
}

}  // namespace

GvfsSession::GvfsSession()
{
    const QString output = run(QStringLiteral("start"), m_folder.path());
    QFile env(m_folder.filePath(QStringLiteral("peer.env")));
    QHash<QByteArray, QByteArray> values;
    if (env.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : env.readAll().split('\n')) {
            // Only the first '=' splits, since a bus address may hold more:
            // DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/bus gives the value unix:path=/tmp/bus.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1));
        }
    }
    if (!values.contains("MOUNT_DIR")) {
        m_failure = QStringLiteral("the private GVfs did not start:\n") + output;
        return;
    }
    for (const QByteArray& name :
         {QByteArrayLiteral("DBUS_SESSION_BUS_ADDRESS"), QByteArrayLiteral("XDG_RUNTIME_DIR")}) {
        // nullopt records a variable that was not set, so that the destructor removes it again
        // instead of leaving it empty.
        m_saved.append({name,
                        qEnvironmentVariableIsSet(name.constData())
                            ? std::optional<QByteArray>(qgetenv(name.constData()))
                            : std::nullopt});
        qputenv(name.constData(), values.value(name));
    }
    m_mountDir = QString::fromUtf8(values.value("MOUNT_DIR"));
}

GvfsSession::~GvfsSession()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    run(QStringLiteral("stop"), m_folder.path());
}

int GvfsSession::gio(const QStringList& arguments, const QByteArray& input)
{
    QProcess tool;
    tool.start(QStringLiteral("gio"), arguments);
    if (!tool.waitForStarted())
        return -1;
    tool.write(input);
    // Ends gio's standard input, so a prompt beyond the given lines meets end of file instead of
    // waiting for more.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return -1;
    }
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

}  // namespace test
