#pragma once

#include "Quillmast/model/pane/SortJob.h"

// Captures a sort of items under the given settings, filling only the lookup
// table the key needs: kind texts, user or group names (one look-up per
// distinct id; the decimal id when the system has no such name), or joined
// tag names. GUI thread only: kind texts come from the shared kind cache.
SortJob makeSortJob(QList<FileItem> items, SortKey key, SortOrder order, FolderPlacement placement);
