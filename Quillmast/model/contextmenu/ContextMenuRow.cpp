/*
 * Turns menu rows into indented text lines by walking the row tree depth first, with a submenu's
 * children right after its own line.
 */
#include "Quillmast/model/contextmenu/ContextMenuRow.h"

#include <ostream>

namespace {

void appendOutline(const QList<ContextMenuRow>& rows, const QString& indent, QStringList& lines)
{
    for (const ContextMenuRow& row : rows) {
        switch (row.kind) {
        case ContextMenuRow::Kind::separator: lines.append(indent + QStringLiteral("---")); break;
        case ContextMenuRow::Kind::command: lines.append(indent + row.title); break;
        case ContextMenuRow::Kind::submenu:
        case ContextMenuRow::Kind::openWith:
        case ContextMenuRow::Kind::tags:
            // An openWith or tags row without children prints its title line alone.
            lines.append(indent + row.title + QStringLiteral(" >"));
            appendOutline(row.children, indent + QStringLiteral("  "), lines);
            break;
        }
    }
}

}  // namespace

QStringList outline(const QList<ContextMenuRow>& rows)
{
    QStringList lines;
    appendOutline(rows, QString(), lines);
    return lines;
}

// Wrapping the row in a list prints its children too. Its key and items are left out, so rows that
// differ only there look alike.
void PrintTo(const ContextMenuRow& row, std::ostream* os)
{
    *os << outline({row}).join(QLatin1Char('\n')).toStdString();
    if (!row.argument.isEmpty())
        *os << " [" << row.argument.toStdString() << "]";
}
