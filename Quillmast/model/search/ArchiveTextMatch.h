#pragma once

#include <QString>

#include <optional>

// The first line of an archive entry's text that holds the query, as a
// plain substring (ignoring case unless asked), with its context: up to
// 20 characters each side of the occurrence, "..." where the line goes on,
// trimmed. Characters are user-perceived characters.
namespace ArchiveTextMatch {

struct LineMatch
{
    // 1-based; lines end at each character of the newline set, so CR LF counts two.
    qint64 line = 0;
    QString context;
};

std::optional<LineMatch> firstLine(const QString& text, const QString& query, bool caseSensitive);

// The context of the query's first occurrence in line; without one, the
// line's first 60 characters, untrimmed.
QString context(const QString& line, const QString& query, bool caseSensitive);

}  // namespace ArchiveTextMatch
