#pragma once

class FileItem;

// Which of the theme's looks a retro column cell takes, in order of
// precedence: a selected row is filled, the cursor row outlined, and the
// others coloured by kind.
enum class RetroCellRole { selected, cursor, directory, executable, symlink, plain };

RetroCellRole retroCellRole(const FileItem& item, bool isSelected, bool isCursor);
