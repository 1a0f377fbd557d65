#pragma once

#include "Quillmast/model/terminal/TerminalPanelLocation.h"
#include "Quillmast/model/terminal/TerminalSessionMode.h"

#include <QString>

#include <optional>

// What choosing the session of a pane tab asks of the terminal panel,
// which keeps its sessions under text keys and shows one of them.
class TerminalSessionPanel
{
public:
    virtual ~TerminalSessionPanel() = default;

    virtual QString activeSessionKey() const = 0;
    virtual std::optional<QString> lastLocalSessionKey() const = 0;
    // A non-empty active key whose local shell runs.
    virtual bool activeSessionIsLiveLocal() const = 0;
    // Shows the session of key, made on first use and then started in
    // initialPath; an already active key is left alone.
    virtual void setActiveSession(const QString& key, const TerminalSessionMode& mode,
                                  const std::optional<QString>& initialPath)
        = 0;
    // Ends the session's process and forgets it.
    virtual void closeSession(const QString& key) = 0;
    virtual void setLocation(const TerminalPanelLocation& location) = 0;
    // Gives the keyboard to the shown session when it is in a window.
    virtual void focusTerminal() = 0;
};
