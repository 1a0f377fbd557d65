#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

// One wildcard pattern as an expression that must match a whole name,
// ignoring case: "*" any run, "?" one character, "[...]" a class ("[!...]"
// or "[^...]" negated); a "[" without a later "]", and "[]", stand for
// themselves. Nothing when the expression does not compile.
std::optional<QRegularExpression> wildcardRegex(const QString& pattern);

// The text of a select-by-pattern request: pieces separated by ";" or ",",
// trimmed of spaces and tabs. A piece without "*", "?" or "[" matches names
// that contain it anywhere.
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString& text);

    // True when no piece gave an expression; such a pattern matches nothing.
    bool isEmpty() const { return m_expressions.isEmpty(); }
    // Whether any piece matches the name, compared in composed form.
    bool matches(const QString& name) const;

private:
    QList<QRegularExpression> m_expressions;
};
