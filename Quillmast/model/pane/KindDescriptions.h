#pragma once

#include <QString>

class FileItem;

// The kind text of an item, as the Kind column, sorting and grouping show it:
// the MIME database's description of its type, "Folder" or "Document" when
// the item has no type or the type has no description. Texts are cached per
// type for the life of the process, shared by both panes. GUI thread only.
QString kindDescription(const FileItem& item);
