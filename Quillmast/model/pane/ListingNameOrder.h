#pragma once

#include "Quillmast/model/pane/NameSortKeys.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "TessalCore/core/EntryOrder.h"

#include <memory>

class FileItem;

// The order in which a local listing of rows sorted by name reads its
// entries: the first rows that sort gives (the first band, and the entries
// whose band only their status tells) come first and in the sort's order,
// so that the first portion shown already holds the final first screen; the
// rest follows as the folder returned it. Each portion is still sorted in
// full: this only decides what is read first. The name keys made for the
// order, on the pool while the folder is still read, serve the listing's
// rows too, so no name gets a second key.
class ListingNameOrder
{
public:
    ListingNameOrder(SortOrder order, FolderPlacement placement);

    // For the listing, which calls it once on its own thread.
    EntryOrder entryOrder() const;
    // Appends the name key of item, the listing's next record, to keys.
    // Called in the records' order, one call at a time, after the records
    // came out of the listing.
    void appendKey(const FileItem& item, NameSortKeys& keys) const;

    // This many entries at most are ordered ahead of the others: more rows
    // than any screen holds.
    static constexpr size_t kFirstRows = 2048;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
