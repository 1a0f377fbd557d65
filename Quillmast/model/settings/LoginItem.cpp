#include "Quillmast/model/settings/LoginItem.h"

#include "TessalCore/platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// The value of key in the [Desktop Entry] group, none when absent.
std::optional<QString> entryValue(const QByteArray& content, const QString& key)
{
    bool inGroup = false;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace

LoginItem::Error::Error(QString path, QString reason)
    : m_path(std::move(path))
    , m_reason(std::move(reason))
    , m_what(errorDescription().toUtf8())
{
}

QString LoginItem::Error::errorDescription() const
{
    return QStringLiteral("The autostart entry “%1” could not be changed: %2").arg(m_path, m_reason);
}

LoginItem::LoginItem(QString autostartFolder, QString program)
    : m_folder(std::move(autostartFolder))
    , m_program(std::move(program))
{
}

LoginItem& LoginItem::shared()
{
    static LoginItem item(AppPaths::xdgConfigHome() + QStringLiteral("/autostart"),
                          QCoreApplication::applicationFilePath());
    return item;
}

QString LoginItem::entryPath() const
{
    return m_folder + QLatin1Char('/') + entryName;
}

bool LoginItem::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.read(64 * 1024);
    if (!entryValue(content, QStringLiteral("Exec")))
        return false;
    return entryValue(content, QStringLiteral("Hidden")) != QStringLiteral("true")
           && entryValue(content, QStringLiteral("X-GNOME-Autostart-enabled")) != QStringLiteral("false");
}

void LoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw Error(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (m_program.contains(QLatin1Char('\n')) || m_program.contains(QLatin1Char('\r')))
        throw Error(path, QStringLiteral("the program's path holds a line break"));
    if (!QDir().mkpath(m_folder))
        throw Error(path, QStringLiteral("its folder cannot be created"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(path, file.errorString());
    file.write(QStringLiteral("[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Quillmast\n"
                              "Comment=Keyboard-driven dual-pane file manager\n"
                              "Exec=%1\n"
                              "Icon=system-file-manager\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n")
                   .arg(execLine(m_program))
                   .toUtf8());
    if (!file.commit())
        throw Error(path, file.errorString());
}

QString LoginItem::execLine(const QString& program)
{
    // The program in double quotes with " ` $ and \ escaped, then the file
    // format's own escaping doubles each backslash; % is a field code.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
