/*
 * Builds the files that stand for applications and their leftovers, and points XDG_DATA_DIRS to
 * the sandbox's system folder while the object lives. The file and entry helpers make the missing
 * folders and return the path they were given, and userEntry and flatpak are built on them. The
 * old value of the variable is read before the constructor replaces it, and the destructor writes
 * it back.
 */
#include "tests/Quillmast/appremover/AppSandbox.h"

#include "TessalCore/core/PathCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace test {

AppSandbox::AppSandbox()
    : m_savedDataDirs(qgetenv("XDG_DATA_DIRS"))
{
    qputenv("XDG_DATA_DIRS", PathCodec::encode(m_system.path()));
}

AppSandbox::~AppSandbox()
{
    qputenv("XDG_DATA_DIRS", m_savedDataDirs);
}

QString AppSandbox::file(const QString& path, qsizetype bytes) const
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray(bytes, 'x'));
    return path;
}

QString AppSandbox::entry(const QString& path, const QByteArray& lines) const
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write("[Desktop Entry]\n" + lines);
    return path;
}

QString AppSandbox::userEntry(const QString& id, const QString& name, const QString& exec,
                              const QByteArray& extra) const
{
    // The translated name is there so that a reader which picks it by mistake is noticed.
    return entry(data() + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"),
                 "Type=Application\nName=" + name.toUtf8() + "\nName[de]=Übersetzt\nExec=" + exec.toUtf8()
                     + "\n" + extra);
}

QString AppSandbox::appImage(const QString& path) const
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        // The literal is split because E is a hex digit and would be drawn into \x7f. The length
        // is given since the text ends in a zero byte, and these 8 bytes put the AppImage magic at
        // offset 8.
        out.write(QByteArray("\x7f"
                             "ELF\x02\x01\x01\x00",
                             8));
        out.write(QByteArray("AI\x02", 3));
        out.write(QByteArray(100, '\0'));
    }
    return path;
}

QString AppSandbox::flatpak(const QString& id, const QString& name) const
{
    const QString folder = data() + QStringLiteral("/flatpak/app/") + id;
    file(folder + QStringLiteral("/current/active/metadata"), 40);
    entry(data() + QStringLiteral("/flatpak/exports/share/applications/") + id + QStringLiteral(".desktop"),
          "Type=Application\nName=" + name.toUtf8() + "\nExec=flatpak run " + id.toUtf8()
              + "\nX-Flatpak=" + id.toUtf8() + "\n");
    return folder;
}

}  // namespace test
