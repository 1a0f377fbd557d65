/*
 * Turns a plug-in's result into text for export, and builds the row count and file name that go
 * with it.
 */
#include "Quillmast/model/plugins/PluginResultExport.h"

namespace PluginResultExport {

namespace {

// For example, the cell say "hi" is written as "say ""hi""", while a plain cell passes through
// unchanged.
QString csvCell(const QString& cell)
{
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\n')))
        return cell;
    QString quoted = cell;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList& cells)
{
    QStringList written;
    written.reserve(cells.size());
    for (const QString& cell : cells)
        written.append(csvCell(cell));
    return written.join(QLatin1Char(',')) + QLatin1Char('\n');
}

}  // namespace

QString exportText(const QStringList& columns, const QList<QStringList>& rows, const QString& text)
{
    // Having no columns is what marks a report; rows are then ignored.
    if (columns.isEmpty())
        return text;
    QString csv = csvLine(columns);
    for (const QStringList& row : rows)
        csv += csvLine(row);
    return csv;
}

QString rowSummary(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

QString proposedFileName(const QString& title, const QString& type)
{
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QLatin1Char('.') + (type.isEmpty() ? QStringLiteral("txt") : type);
}

}  // namespace PluginResultExport
