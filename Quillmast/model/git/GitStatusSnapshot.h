#pragma once

#include "Quillmast/model/git/GitStatus.h"

#include <QHash>
#include <QString>

#include <optional>

using GitStatusMap = QHash<QString, GitStatus>;

// The Git state of the repository that holds one folder, as a pane keeps it
// beside its listing. A plain value: nobody refreshes it.
struct GitStatusSnapshot
{
    // Computes aggregateByDirectory from statusByPath.
    GitStatusSnapshot(QString repoRoot, std::optional<QString> branch, GitStatusMap statusByPath);

    // The repository's top folder as git prints it.
    QString repoRoot;
    // The branch's short name, the short commit id when HEAD is detached,
    // absent when neither can be read (a repository without commits).
    std::optional<QString> branch;
    // Absolute path to state, for every changed or untracked path below the folder.
    GitStatusMap statusByPath;
    // For every folder from the root down to each entry's parent: the state
    // of highest priority below it. Never "/" and never an entry's own path.
    GitStatusMap aggregateByDirectory;

    bool operator==(const GitStatusSnapshot&) const = default;
};
