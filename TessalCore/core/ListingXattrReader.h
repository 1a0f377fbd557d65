#pragma once

#include "TessalCore/core/FileItem.h"

class ExtendedAttributes;

// What a listing row shows of an item's extended attributes: its tags and
// the date it was last opened. Never fails: what cannot be read is absent.
class ListingXattrReader
{
public:
    static FileItem::ListingXattrs read(const ExtendedAttributes& attributes);
};
