#pragma once

#include <QStringList>

class DesktopOpener;
struct ExternalTool;

// Starts an external tool on files. A desktop entry's application gets
// the files through the desktop; an executable starts detached with the
// argument vector the tool's template builds, never through a shell.
class ExternalToolLauncher
{
public:
    ExternalToolLauncher() = delete;

    // Blocking: call it off the GUI thread. Throws ExternalToolError when
    // nothing is at the tool's absolute path, and the OpeningError of the
    // desktop or of the start otherwise.
    static void launch(const ExternalTool& tool, const QStringList& paths, DesktopOpener& desktop);

    static bool isDesktopEntry(const QString& path);
};
