#pragma once

#include <QByteArray>

#include <functional>
#include <vector>

// The order in which a folder listing reads its entries' status and hands
// the records out, so that the rows a pane shows first are read first: given
// the names as the folder returned them and each one's directory-entry type
// (DT_DIR, DT_LNK, DT_UNKNOWN, ...), the index of every name once, in the
// order wanted. Runs on the listing's thread before any record is handed out.
using EntryOrder = std::function<std::vector<size_t>(const std::vector<QByteArray>& names,
                                                     const std::vector<unsigned char>& types)>;
