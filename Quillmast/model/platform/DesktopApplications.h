#pragma once

#include <QList>
#include <QString>

#include <iosfwd>
#include <optional>

// An application of the desktop's application database.
struct DesktopApplication
{
    // "org.gnome.TextEditor.desktop": what DesktopOpener::openWithApp takes.
    QString desktopId;
    QString name;
    // A theme icon name, or an icon file's path; empty for none.
    QString icon;

    bool operator==(const DesktopApplication&) const = default;
};

// An application as the Open With submenu lists it.
struct OpenWithChoice
{
    DesktopApplication application;
    QString title;

    bool operator==(const OpenWithChoice&) const = default;
};

// The applications the desktop offers for a file, from its application
// database (desktop entries and mimeapps.list). The lookups block (a local
// file's type is read from its content): call them off the GUI thread.
class DesktopApplications
{
public:
    struct ForFile
    {
        QList<DesktopApplication> applications;
        std::optional<DesktopApplication> defaultApplication;
    };

    // For the file at a local path, its type read from its name and content.
    static ForFile forLocalFile(const QString& path);
    // For a file only named so (a server's): its type guessed from the name.
    static ForFile forFileName(const QString& name);
    // For a content type such as "text/plain".
    static ForFile forContentType(const QString& type);
    // Every application the desktop shows in its menus, by name.
    static QList<DesktopApplication> all();
    // The file of the desktop entry with that id; none when there is none.
    static std::optional<QString> entryPath(const QString& desktopId);
    // The application of a desktop id, or of a desktop entry file by its
    // absolute path (which then serves as its id when it has none).
    static std::optional<DesktopApplication> find(const QString& idOrEntryPath);

    // The Open With order: the default first with " (default)" after its
    // name, then the others by name, case ignored; each application once.
    static QList<OpenWithChoice> arrange(const ForFile& found);
};

void PrintTo(const OpenWithChoice& choice, std::ostream* os);
