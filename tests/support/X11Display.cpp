/*
 * Connects the test run to an X server, either one already described in the QM_XVFB_DIR folder or
 * one started here by the script. useForThisRun() points DISPLAY and Qt's platform choice at it,
 * so it has to run before the GUI application object is created. The display name read from
 * peer.env doubles as the sign that a server is there, and run() hands it to outside tools.
 */
#include "tests/support/X11Display.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace test {

namespace {

const QString kXvfbScript = QStringLiteral(QM_PEERS_DIR "/xvfb.sh");

// The fixture's folder (under CTest) or QT_QPA_PLATFORM=xcb (by hand).
bool wantsX11()
{
    return qgetenv("QT_QPA_PLATFORM") == "xcb" || qEnvironmentVariableIsSet("QM_XVFB_DIR");
}

}  // namespace

bool X11Display::useForThisRun()
{
    // Asked before shared(), so an offscreen run starts no server.
    if (!wantsX11())
        return false;
    X11Display& server = shared();
    if (server.m_display.isEmpty())
        return false;
    qputenv("DISPLAY", server.m_display.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    server.m_inUse = true;
    return true;
}

X11Display& X11Display::shared()
{
    // The constructor runs once, so the environment at the first call decides for the whole
    // process.
    static X11Display server;
    return server;
}

X11Display::X11Display()
{
    if (!wantsX11()) {
        m_failure = QStringLiteral("the test runs offscreen (QT_QPA_PLATFORM is not xcb)");
        return;
    }
    m_folder = qEnvironmentVariable("QM_XVFB_DIR");
    // A folder without a usable peer.env is not an error: the code below starts a server of its
    // own.
    if (!m_folder.isEmpty()) {
        readPeerFile();
        if (!m_display.isEmpty())
            return;
    }
    m_ownFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qm-xvfb-XXXXXX"));
    m_folder = m_ownFolder->path();
    const QString output = runScript({QStringLiteral("start"), m_folder});
    readPeerFile();
    if (m_display.isEmpty())
        m_failure = QStringLiteral("Xvfb with openbox did not start:\n") + output;
}

X11Display::~X11Display()
{
    // Only a server started here is stopped; one from QM_XVFB_DIR stays up.
    if (m_ownFolder && !m_display.isEmpty())
        runScript({QStringLiteral("stop"), m_folder});
}

std::optional<QString> X11Display::run(const QString& tool, const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    // waitForFinished() is also false when the tool could not be started. Success without output
    // gives an empty string, which differs from nullopt.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString X11Display::runScript(const QStringList& arguments) const
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), QStringList{kXvfbScript} + arguments);
    script.waitForFinished(60000);
    return QString::fromUtf8(script.readAll());
}

void X11Display::readPeerFile()
{
    QFile file(m_folder + QStringLiteral("/peer.env"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // "DISPLAY=:99" gives ":99".
        if (line.startsWith("DISPLAY="))
            m_display = QString::fromUtf8(line.mid(8));
    }
}

}  // namespace test
