#pragma once

#include <QString>
#include <QStringList>

// The items of an archive to create, as the tool sees them: it runs in the
// items' common base folder and gets each item by its path below that folder.
class ArchiveSelection
{
public:
    // paths are absolute local paths.
    explicit ArchiveSelection(QStringList paths);

    // The deepest folder that holds every item's parent folder; "/" for none.
    const QString& baseFolder() const { return m_base; }
    // Each item's path below the base folder, in item order, each written
    // "./" + path so that no name can pass for an option, a list file
    // ("@list") or a pattern.
    QStringList toolArguments() const;
    // The path below the base folder, or the last component when the item
    // does not lie below it.
    QString relativePath(const QString& path) const;

private:
    QStringList m_paths;
    QString m_base;
};
