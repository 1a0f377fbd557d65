/*
 * Keeps the login setting entirely in one desktop entry file, with no cached state. isEnabled()
 * parses the file each time, and setEnabled() writes it whole or deletes it. An entry that is
 * present but hidden or switched off reads as disabled, and enabling replaces it.
 */
#include "Quillmast/model/settings/LoginItem.h"

#include "Quillmast/model/platform/DesktopEntry.h"
#include "TessalCore/platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

// m_what is built from the two members before it, so it must stay declared after them.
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
    // Built on the first call, which must come after the QCoreApplication exists, as
    // applicationFilePath() needs it.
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
    // At most 64 KiB is read, however large the file is.
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.read(64 * 1024));
    return entry && !entry->exec.isEmpty() && !entry->hidden && entry->autostartEnabled;
}

void LoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        // A missing entry is already disabled, so it is no error.
        if (QFile::exists(path) && !QFile::remove(path))
            throw Error(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own.
    if (m_program.contains(QLatin1Char('\n')) || m_program.contains(QLatin1Char('\r')))
        throw Error(path, QStringLiteral("the program's path holds a line break"));
    if (!QDir().mkpath(m_folder))
        throw Error(path, QStringLiteral("its folder cannot be created"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(path, file.errorString());
    // The result of write() needs no check here: QSaveFile remembers a failed write and commit()
    // then fails, leaving the old entry in place.
    file.write(QStringLiteral("[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Quillmast\n"
                              "Comment=Keyboard-driven dual-pane file manager\n"
                              "Exec=%1\n"
                              "Icon=quillmast\n"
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
    // Must follow the loop, so that the backslashes added there are doubled too: a$b becomes a\$b,
    // then a\\$b, and a single backslash ends as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A literal % is written twice, so 50%f is not read as a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
