#pragma once

#include <QString>

class FolderHandlerRegistry;
class UserDefaults;

// Quillmast as the application that opens folders for the rest of the
// desktop. Turning it on records the handler it replaces under
// previousHandlerKey; turning it off gives folders back to that one while
// the desktop still has it, else to the desktop's next candidate, else to
// the desktop's own default. The calls block on the desktop's files: run
// them off the GUI thread. Thread-safe as the registry and defaults are.
class DefaultFolderHandler
{
public:
    static inline const QString previousHandlerKey = QStringLiteral("previousFolderHandler");
    static inline const QString ownDesktopId = QStringLiteral("quillmast.desktop");

    DefaultFolderHandler(UserDefaults& defaults, FolderHandlerRegistry& registry,
                         QString ownId = ownDesktopId);

    bool isDefaultFolderHandler() const;
    // Throws QuillmastError when the desktop refuses the change.
    void setEnabled(bool enabled);
    // The application folders go back to when it is turned off; empty for
    // the desktop's own default.
    QString handlerToRestore() const;
    // Its name, or "The desktop's file manager".
    QString nameOfHandlerToRestore() const;

private:
    UserDefaults& m_defaults;
    FolderHandlerRegistry& m_registry;
    QString m_ownId;
};
