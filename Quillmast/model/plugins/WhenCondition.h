#pragma once

#include <QList>
#include <QString>

class FileItem;

// Whether a context-menu contribution's "when" text holds for the items the
// menu acts on: alternatives joined by "||", each a term such as
// "filesOnly", "extension:md,txt", "name:Makefile", "selectedCount > 0",
// "isDirectory" or "isFile". A text that fits no term holds, so a
// malformed condition never hides an item by failing.
namespace WhenCondition {

bool holds(const QString& condition, const QList<FileItem>& items);

}  // namespace WhenCondition
