#include "Quillmast/model/bookmarks/BookmarkDropText.h"

#include <QRegularExpression>

namespace BookmarkDropText {

QString fromRow(int row)
{
    return QString::number(row);
}

std::optional<int> rowFrom(const QString& text)
{
    // Anchored at the very end: "$" would also take a text ending in a line break.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int row = text.toInt(&ok, 10);
    return ok ? std::optional(row) : std::nullopt;
}

}  // namespace BookmarkDropText
