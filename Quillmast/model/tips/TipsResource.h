#pragma once

#include "Quillmast/model/tips/Tip.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The tips as data: a JSON array of tips, each an object with "title",
// "description", "category" (its title, such as "Navigation"), and
// optionally "shortcut" (the fallback keys) and "actions" (the raw names of
// the keyboard actions whose keys the tip names, such as "switch_pane").
namespace TipsResource {

// The tips compiled into the program.
inline const QString builtInPath = QStringLiteral(":/tips/BuiltInTips.json");

// The tips of the resource at path (":/..."), in its order. Throws TipsResourceError, naming
// the path and the first tip at fault, when the file cannot be read or a tip
// lacks a field, has one of the wrong type, one it does not know, an unknown
// action or category, or a placeholder without fallback keys.
QList<Tip> read(const QString& path);
// The same check of JSON bytes; path only names them in an error.
QList<Tip> parse(const QByteArray& json, const QString& path);

}  // namespace TipsResource
