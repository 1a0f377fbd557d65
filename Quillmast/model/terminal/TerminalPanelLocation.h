#pragma once

#include <QString>

// Where the shown terminal runs, as its panel's header says it: in an ssh
// session, offering one, declined one, or local.
struct TerminalPanelLocation
{
    enum class Kind { ssh, offerSSH, declinedSSH, local };
    Kind kind = Kind::local;
    // The server as the user reads it: "user@host", ":port" when not 22.
    QString host;

    static TerminalPanelLocation local() { return {}; }
    bool operator==(const TerminalPanelLocation&) const = default;
};
