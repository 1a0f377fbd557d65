#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/EntryOrder.h"
#include "TessalCore/core/FileItem.h"

#include <QString>

class DiagnosticLog;

// The listings of one folder, run on an I/O pool thread into a stream:
// full records (LocalProvider::ls) and light ones (LocalProvider::lsFast).
// Entries come in the order the folder is read; one that cannot be turned
// into a record (it vanished, say) is skipped. A cancelled stream stops the
// listing before the next entry.
class FolderListing
{
public:
    using Continuation = AsyncStream<FileItem>::Continuation;

    // Full records. Throws TessalError: notFound or notADirectory for the
    // path itself, else the read's failure as LocalErrorMapper::listingError
    // maps it. A listing of the user's Trash writes diagnostic lines under
    // "trash" to log; the same folder by another path does not. With an
    // order, the entries come in that order instead of the folder's.
    static void listFull(const QString& path, bool includeHidden, DiagnosticLog& log,
                         const Continuation& continuation, const EntryOrder& order = {});

    // Light records from the link status alone. Throws notFound when the
    // folder cannot be opened, whatever the reason.
    static void listLight(const QString& path, bool includeHidden, const Continuation& continuation);
};
