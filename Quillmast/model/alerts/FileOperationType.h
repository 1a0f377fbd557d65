#pragma once

#include <QString>

// The kind of a file operation, as dialogs and progress name it.
enum class FileOperationType { copy, move, delete_, mkdir, rename };

// "Copy", "Move", "Delete", "Create Directory", "Rename": the error title's first words.
QString titleWord(FileOperationType operation);
// "copy", "move", "delete", "create", "rename": the error text's verb.
QString verb(FileOperationType operation);
// The confirmation's first button: "Copy", "Move", "Delete", "Create", "Rename".
QString buttonTitle(FileOperationType operation);
