#pragma once

#include <QStringList>

#include <utility>

// What one Tab in a path field found: the sub-folders of the typed folder
// whose names begin with the typed rest, as full paths in code-point order,
// with the typed folder itself first when the text names it.
struct FolderCompletion
{
    enum class Outcome {
        // The typed folder does not exist: the field stays silent.
        noFolder,
        // It exists but could not be listed, or the provider did not answer.
        unreadable,
        listed,
    };

    Outcome outcome = Outcome::noFolder;
    QStringList candidates;

    // The folder part and the partial name of a typed path: a path ending
    // in "/" is all folder; otherwise the last component is the partial
    // name, and a text without a folder is completed in "/".
    static std::pair<QString, QString> splitPath(const QString& path);
    // The folder's path with name appended as a component.
    static QString appending(const QString& folder, const QString& name);
};
