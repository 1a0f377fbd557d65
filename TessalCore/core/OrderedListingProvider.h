#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/EntryOrder.h"
#include "TessalCore/core/FileItem.h"

#include <QString>

class TessalProvider;

// An optional ability of providers that learn a folder's names before
// anything else of its entries: reading the rest in an order the caller
// chooses, such as the one a pane sorts its rows in.
class OrderedListingProvider
{
public:
    virtual ~OrderedListingProvider() = default;
    // The ability of provider, if it has it; the one place that looks.
    static OrderedListingProvider* of(TessalProvider* provider);
    // The records ls() gives, in the order given.
    virtual AsyncStream<FileItem> lsInOrder(const QString& path, bool includeHidden, EntryOrder order) = 0;
};
