#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The desktop's choice of the application that opens folders
// (inode/directory), by desktop id ("quillmast.desktop"). The calls read
// and write the desktop's files: call them off the GUI thread.
class FolderHandlerRegistry
{
public:
    virtual ~FolderHandlerRegistry() = default;

    // None when the desktop names no application.
    virtual std::optional<QString> defaultHandler() const = 0;
    // Every application that opens folders, the desktop's preference first.
    virtual QStringList handlers() const = 0;
    // The application's name as the desktop shows it; the id when unknown.
    virtual QString displayName(const QString& desktopId) const = 0;
    // Makes the application the default; throws QuillmastError when the
    // desktop cannot record it (unknown application, unwritable settings).
    virtual void setDefault(const QString& desktopId) = 0;
    // Drops the user's own choice, leaving the desktop's.
    virtual void resetDefault() = 0;
};
