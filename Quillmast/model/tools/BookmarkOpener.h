#pragma once

class BookmarkCommands;
class ToolEntryPoints;

// Add Bookmark as a row of the tool entry table: the bookmark commands keep
// the folder the table hands the opener.
namespace BookmarkOpener {

void addTo(ToolEntryPoints& entries, BookmarkCommands& bookmarks);

}  // namespace BookmarkOpener
