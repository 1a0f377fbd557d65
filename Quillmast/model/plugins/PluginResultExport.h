#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a plug-in's result window copies and saves, and the texts around it.
namespace PluginResultExport {

// A report's text as it is; for a table, CSV of the titles and then every
// row with exactly its own cells: a cell holding a comma, a double quote or
// a line feed is quoted with its quotes doubled; lines end in a line feed.
QString exportText(const QStringList& columns, const QList<QStringList>& rows, const QString& text);

// "0 rows", "1 row", "2 rows".
QString rowSummary(qsizetype count);

// The title with each "/" turned into "-", then "." and the type.
QString proposedFileName(const QString& title, const QString& type);

}  // namespace PluginResultExport
