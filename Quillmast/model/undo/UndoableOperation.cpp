/*
 * Compares groups and words operations for display. description() visits the variant with a local
 * functor that has one overload for each alternative, so adding an alternative does not compile
 * until it has a wording too.
 */
#include "Quillmast/model/undo/UndoableOperation.h"

#include "TessalCore/local/LocalPath.h"

// Defined here because comparing the vector needs the complete UndoableOperation, which is only
// declared where GroupOperation is defined. Nested groups compare recursively.
bool GroupOperation::operator==(const GroupOperation& other) const
{
    return name == other.name && operations == other.operations;
}

QString itemCountText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 Item") : QString::number(count) + QStringLiteral(" Items");
}

QString UndoableOperation::description() const
{
    struct Describe
    {
        QString operator()(const CopyOperation& copy) const
        {
            return QStringLiteral("Copy ") + itemCountText(copy.sources.size());
        }
        QString operator()(const MoveOperation& move) const
        {
            return QStringLiteral("Move ") + itemCountText(move.sources.size());
        }
        QString operator()(const DeleteOperation& deletion) const
        {
            return QStringLiteral("Delete ") + itemCountText(deletion.trashedPaths.size());
        }
        // Shows the name before the change: old.txt renamed to new.txt reads "Rename old.txt".
        QString operator()(const RenameOperation& rename) const
        {
            return QStringLiteral("Rename ") + LocalPath::lastComponent(rename.oldPath);
        }
        QString operator()(const MkdirOperation& mkdir) const
        {
            return QStringLiteral("Create folder ") + LocalPath::lastComponent(mkdir.path);
        }
        QString operator()(const GroupOperation& group) const { return group.name; }
    };
    return std::visit(Describe{}, value);
}
