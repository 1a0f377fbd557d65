#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

// Starting the application at login: the XDG autostart entry
// "quillmast.desktop" in the user's autostart folder. It counts as enabled
// while it is there and neither hidden nor switched off
// (X-GNOME-Autostart-enabled=false), as the desktops read it. The calls
// read and write the disk: call them off the GUI thread.
class LoginItem
{
public:
    class Error : public QuillmastError
    {
    public:
        Error(QString path, QString reason);
        QString errorDescription() const override;
        QString subject() const override { return m_path; }
        const char* what() const noexcept override { return m_what.constData(); }

    private:
        QString m_path;
        QString m_reason;
        QByteArray m_what;
    };

    static inline const QString entryName = QStringLiteral("quillmast.desktop");

    // The entry in autostartFolder starts program.
    LoginItem(QString autostartFolder, QString program);
    // $XDG_CONFIG_HOME/autostart, starting this program.
    static LoginItem& shared();

    QString entryPath() const;
    bool isEnabled() const;
    // Writes the entry in one atomic replace, or removes it. Throws Error
    // naming the entry when the folder or file cannot be written.
    void setEnabled(bool enabled);

    // The Exec value that runs program with no arguments.
    static QString execLine(const QString& program);

private:
    QString m_folder;
    QString m_program;
};
