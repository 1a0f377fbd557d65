#pragma once

#include "Quillmast/model/connections/StoredCredential.h"

#include <QString>

#include <optional>

// Where one pane of a saved workspace stood: a folder, on the local disk or
// on a saved connection.
struct WorkspacePane
{
    QString path;
    // Absent for the local disk.
    std::optional<StoredCredential> connection;
};

// The two pane locations a workspace restores.
struct Workspace
{
    WorkspacePane left;
    WorkspacePane right;
};
