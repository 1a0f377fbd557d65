#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Why a file could not be handed to an application; the text is for the user.
class OpeningError : public QuillmastError
{
public:
    explicit OpeningError(QString message);

    const QString& message() const { return m_message; }
    QString errorDescription() const override { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Hands local files to the desktop's applications. Every application and
// program starts detached, in a session of its own, and outlives the
// application. A file is only ever given to an application as a document:
// nothing here runs the file itself, so an executable without an
// application for its type is refused rather than run.
//
// The calls block (the file's type is read from its content) and throw
// OpeningError; call them off the GUI thread.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;

    // The desktop's own opener (GIO's application registry).
    static DesktopOpener& system();

    // The application the desktop associates with the file's type; a text
    // type without one of its own goes to the application for plain text.
    virtual void openWithDefaultApp(const QString& path) = 0;
    // The desktop's application for plain text.
    virtual void openAsText(const QString& path) = 0;
    // The application of one desktop entry, such as "org.gnome.TextEditor.desktop".
    virtual void openWithApp(const QString& desktopId, const QString& path) = 0;
    // The application of the desktop entry file at entryPath, with every
    // path handed over as a file.
    virtual void openWithDesktopEntry(const QString& entryPath, const QStringList& paths) = 0;
    // program (a path, or a name looked up in PATH) with arguments, each
    // passed as one argument, standard input from /dev/null.
    virtual void startDetached(const QString& program, const QStringList& arguments) = 0;
};
