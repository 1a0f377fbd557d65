/*
 * Turns text into colour runs by painting. ruleSetFor picks a rule set from the file name, rulesOf
 * hands out its compiled patterns, and colour paints the matches of each rule into an array with
 * one byte per UTF-16 unit. Later paint covers earlier paint, so the order inside each rule list
 * is part of its meaning. Equal neighbours in the array are then gathered into runs, which
 * therefore come out sorted and never overlap.
 */
#include "Quillmast/model/viewer/SyntaxColouring.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace {

struct Rule
{
    QRegularExpression pattern;
    SyntaxColor color;
};

using Rules = std::vector<Rule>;

// (*ANY) makes "." and "$" stop at a carriage return as at a line feed.
Rule rule(const QString& pattern, SyntaxColor color, bool anchorsMatchLines = false)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (anchorsMatchLines)
        options |= QRegularExpression::MultilineOption;
    QRegularExpression expression(QStringLiteral("(*ANY)") + pattern, options);
    // Compiles the pattern now, so the cost falls on building the rules and not on the first texts
    // coloured.
    expression.optimize();
    return {expression, color};
}

// Each keyword is a whole word, so one alternation paints what one rule per
// keyword would.
Rule keywords(const QStringList& words)
{
    return rule(QStringLiteral("\\b(?:") + words.join(QLatin1Char('|')) + QStringLiteral(")\\b"),
                SyntaxColor::keyword);
}

// Keywords and strings come first so that comments can cover them: in "// if" the word ends up in
// the comment colour. The string patterns step over backslash pairs, so an escaped quote does not
// end the match. Block comments use [\s\S] because "." stops at line ends. The preprocessor rule
// is last and takes its whole line, a quoted include path too.
Rules cLikeRules()
{
    const QStringList words = {
        "if",     "else",    "for",      "while",  "do",     "switch",   "case",     "break",     "continue",
        "return", "func",    "function", "class",  "struct", "enum",     "protocol", "extension", "import",
        "public", "private", "internal", "static", "final",  "override", "let",      "var",       "const",
        "async",  "await",   "try",      "catch",  "throw",  "throws",   "guard",    "defer",     "in",
        "where",  "self",    "super",    "nil",    "null",   "true",     "false",    "new",       "delete",
        "this",   "void",    "int",      "float",  "double", "bool",     "string"};
    return {keywords(words),
            rule(R"("[^"\\]*(?:\\.[^"\\]*)*")", SyntaxColor::string),
            rule(R"('[^'\\]*(?:\\.[^'\\]*)*')", SyntaxColor::string),
            rule(R"(//.*$)", SyntaxColor::comment, true),
            rule(R"(/\*[\s\S]*?\*/)", SyntaxColor::comment),
            rule(R"(\b\d+(\.\d+)?\b)", SyntaxColor::number),
            rule(R"(^\s*#.*$)", SyntaxColor::preprocessor, true)};
}

// Values are told from keys by the colon before them, which is part of both matches. In "a": "b"
// the key rule paints units 0 to 3 and the string rule then paints 3 to 7, so the runs are {0, 3,
// keyword} and {3, 5, string}, with the colon in the string's colour.
Rules jsonRules()
{
    return {rule(R"("[^"]+"\s*:)", SyntaxColor::keyword), rule(R"(:\s*"[^"]*")", SyntaxColor::string),
            rule(R"(:\s*-?\d+(\.\d+)?)", SyntaxColor::number),
            rule(R"(:\s*(true|false|null))", SyntaxColor::keyword)};
}

// The attribute rule and the value rule both match the equals sign, which ends up in the string
// colour. Comments come last so that tags inside them lose their own colours.
Rules xmlRules()
{
    return {rule(R"(</?[a-zA-Z][a-zA-Z0-9_-]*)", SyntaxColor::keyword), rule(R"(/>|>)", SyntaxColor::keyword),
            rule(R"(\s[a-zA-Z][a-zA-Z0-9_-]*=)", SyntaxColor::type), rule(R"(="[^"]*")", SyntaxColor::string),
            rule(R"(<!--[\s\S]*?-->)", SyntaxColor::comment)};
}

// Variables precede strings, so "$HOME" in quotes is painted wholly as a string.
Rules shellRules()
{
    const QStringList words
        = {"if",   "then", "else",     "elif",   "fi",   "for",    "while", "do",   "done",
           "case", "esac", "function", "return", "exit", "export", "local", "echo", "read",
           "cd",   "pwd",  "ls",       "rm",     "cp",   "mv",     "mkdir"};
    return {keywords(words),
            rule(R"(\$[a-zA-Z_][a-zA-Z0-9_]*)", SyntaxColor::type),
            rule(R"(\$\{[^}]+\})", SyntaxColor::type),
            rule(R"("[^"]*")", SyntaxColor::string),
            rule(R"('[^']*')", SyntaxColor::string),
            rule(R"(#.*$)", SyntaxColor::comment, true)};
}

// A heading is painted first as a whole line, so inline code or a link inside it still gets its
// own colour.
Rules markdownRules()
{
    return {rule(R"(^#{1,6}\s.*$)", SyntaxColor::keyword, true),
            rule(R"(\*\*[^*]+\*\*)", SyntaxColor::keyword), rule(R"(\*[^*]+\*)", SyntaxColor::type),
            rule(R"(`[^`]+`)", SyntaxColor::string), rule(R"(\[[^\]]+\]\([^)]+\))", SyntaxColor::function)};
}

// The first call builds all the sets, whichever one is asked for. Function statics are initialised
// once even when threads race, and they keep the returned reference valid between calls.
const Rules& rulesOf(SyntaxColouring::RuleSet set)
{
    using Set = SyntaxColouring::RuleSet;
    static const Rules none;
    static const Rules cLike = cLikeRules();
    static const Rules json = jsonRules();
    static const Rules xml = xmlRules();
    static const Rules shell = shellRules();
    static const Rules markdown = markdownRules();
    switch (set) {
    case Set::cLike: return cLike;
    case Set::json: return json;
    case Set::xml: return xml;
    case Set::shell: return shell;
    case Set::markdown: return markdown;
    case Set::none: break;
    }
    return none;
}

// Must lie outside the values of SyntaxColor: 0 is keyword, so a zeroed array would look painted.
constexpr quint8 plain = 0xFF;

}  // namespace

SyntaxColouring::RuleSet SyntaxColouring::ruleSetFor(const QString& fileName)
{
    static const QHash<QString, RuleSet> byExtension = [] {
        QHash<QString, RuleSet> table;
        for (const char* extension :
             {"swift", "m", "mm", "c", "cpp", "h", "hpp", "java", "kt", "rs", "go", "js", "ts", "py", "rb"})
            table.insert(QString::fromLatin1(extension), RuleSet::cLike);
        table.insert(QStringLiteral("json"), RuleSet::json);
        for (const char* extension : {"xml", "html", "htm", "plist"})
            table.insert(QString::fromLatin1(extension), RuleSet::xml);
        for (const char* extension : {"sh", "bash", "zsh"})
            table.insert(QString::fromLatin1(extension), RuleSet::shell);
        table.insert(QStringLiteral("md"), RuleSet::markdown);
        table.insert(QStringLiteral("markdown"), RuleSet::markdown);
        return table;
    }();
    // Cutting the folders off first keeps a dot in a folder's name from counting: "a.d/readme" has
    // no extension, while "x/B.JSON" gives "json".
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return RuleSet::none;
    return byExtension.value(name.mid(dot + 1).toLower(), RuleSet::none);
}

ColourRuns SyntaxColouring::colour(const QString& text, RuleSet set)
{
    const Rules& rules = rulesOf(set);
    if (rules.empty() || text.isEmpty())
        return {};
    std::vector<quint8> painted(size_t(text.size()), plain);
    for (const Rule& rule : rules) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            std::fill_n(painted.begin() + match.capturedStart(), match.capturedLength(), quint8(rule.color));
        }
    }
    ColourRuns runs;
    // Each pass takes the longest stretch of one value, so touching matches of the same colour
    // become one run. In C-like text "int 1" gives {0, 3, keyword} and {4, 1, number}; the plain
    // space is skipped.
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at + 1;
        while (end < text.size() && painted[size_t(end)] == painted[size_t(at)])
            ++end;
        if (painted[size_t(at)] != plain)
            runs.append({at, end - at, SyntaxColor(painted[size_t(at)])});
        at = end;
    }
    return runs;
}
