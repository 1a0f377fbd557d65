/*
 * Gives each operation its English words, with buttonTitle as the one table: verb lowercases it
 * and titleWord differs only for mkdir.
 */
#include "Quillmast/model/alerts/FileOperationType.h"

QString titleWord(FileOperationType operation)
{
    return operation == FileOperationType::mkdir ? QStringLiteral("Create Directory")
                                                 : buttonTitle(operation);
}

QString verb(FileOperationType operation)
{
    return buttonTitle(operation).toLower();
}

QString buttonTitle(FileOperationType operation)
{
    switch (operation) {
    case FileOperationType::copy: return QStringLiteral("Copy");
    case FileOperationType::move: return QStringLiteral("Move");
    case FileOperationType::delete_: return QStringLiteral("Delete");
    case FileOperationType::mkdir: return QStringLiteral("Create");
    case FileOperationType::rename: return QStringLiteral("Rename");
    }
    // Only a value outside the enumerators gets here; leaving out a default case lets compilers
    // warn about an unhandled operation.
    return {};
}
