#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// One item a copy made: a copy of source, or a link to it, at created.
struct CopiedItem
{
    QString source;
    QString created;
    bool isLink = false;

    bool operator==(const CopiedItem&) const = default;
};

// Copies, and aliases and links, which record their links as created paths.
struct CopyOperation
{
    QStringList sources;
    QString destination;
    QStringList createdPaths;
    // What each created path was made from, so that a redo remakes exactly
    // what the copy made: skipped items stay skipped, renamed copies come
    // back under their new names, links come back as links. Empty when the
    // recorder did not say; a redo then copies every source into the
    // destination under its own name.
    QList<CopiedItem> copies;

    bool operator==(const CopyOperation&) const = default;
};

// A folder whose entries a move carried one by one: it stood at source,
// and the move made it at destination.
struct MovedFolder
{
    QString source;
    QString destination;

    bool operator==(const MovedFolder&) const = default;
};

// The i-th source went to the i-th destination.
struct MoveOperation
{
    QStringList sources;
    QStringList destinations;
    // Parents first. Undo makes each source folder again and removes each
    // destination folder it leaves empty; redo the other way round.
    QList<MovedFolder> folders;

    bool operator==(const MoveOperation&) const = default;
};

struct TrashedPath
{
    QString original;
    // The item's place in the Trash.
    QString trash;

    bool operator==(const TrashedPath&) const = default;
};

struct DeleteOperation
{
    QList<TrashedPath> trashedPaths;

    bool operator==(const DeleteOperation&) const = default;
};

struct RenameOperation
{
    QString oldPath;
    QString newPath;

    bool operator==(const RenameOperation&) const = default;
};

struct MkdirOperation
{
    QString path;

    bool operator==(const MkdirOperation&) const = default;
};

struct UndoableOperation;

// The steps of one command, in the order they happened.
struct GroupOperation
{
    QString name;
    std::vector<UndoableOperation> operations;

    bool operator==(const GroupOperation&) const;
};

// A file operation on the local disk that can be undone and redone.
struct UndoableOperation
{
    using Value = std::variant<CopyOperation, MoveOperation, DeleteOperation, RenameOperation, MkdirOperation,
                               GroupOperation>;
    Value value;

    // What menus and the status line call it: "Copy 3 Items", "Rename notes.txt".
    QString description() const;

    bool operator==(const UndoableOperation&) const = default;
};

// "1 Item", otherwise the count and " Items".
QString itemCountText(qsizetype count);
