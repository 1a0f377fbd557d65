#pragma once

#include "TessalCore/archive/ArchiveTools.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class PluginManager;
class UserPrompter;

// Installs a plug-in from a ZIP file the user chose: unzip extracts it into
// a fresh 0700 folder beside the plug-ins folder (never on the GUI thread),
// the plug-in folder is the archive's top level when it holds
// "manifest.json", else its first folder that does; the user confirms what
// it asks for; then it replaces the plug-ins folder's entry of the same name
// by one rename. Members that would land outside the folder, and archives
// unzip cannot extract whole, fail the install. Every outcome but a
// declined confirmation is told through the prompter.
class PluginInstaller
{
public:
    struct Services
    {
        PluginManager* manager = nullptr;
        UserPrompter* prompter = nullptr;
        ArchiveTools tools = ArchiveTools::system();
        // Where the extraction folder is made; the plug-ins folder's parent
        // (the data folder) when empty, so the final move is a rename.
        QString stagingParent;
    };

    explicit PluginInstaller(Services services);

    // refreshed runs after the manager has reloaded the new plug-in.
    QCoro::Task<> install(QString zipPath, std::function<void()> refreshed, QPointer<QObject> parentWindow = {});

private:
    Services m_services;
};
