/*
 * Compiles a pattern into tokens once, in the constructor, and matches a path by following every
 * possible reading of it together instead of backtracking. The state is a set of live positions:
 * position p means that the tokens before p have matched what was read so far, and the position
 * after the last token means the whole pattern has. Pattern and path both pass through
 * characters(), so they are compared cluster by cluster. Matching changes no member.
 */
#include "Quillmast/model/search/IgnoreGlob.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using Character = IgnoreGlob::Character;
using Kind = IgnoreGlob::Token::Kind;

const Character kSlash = U"/";
const Character kStar = U"*";
const Character kBackslash = U"\\";

bool isPlainAscii(const QString& text)
{
    // Control characters take the slow way, since "\r\n" is one grapheme cluster although it is
    // two code units.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

IgnoreGlob::Token literal(Character character)
{
    IgnoreGlob::Token token;
    token.character = std::move(character);
    return token;
}

IgnoreGlob::Token simple(Kind kind)
{
    IgnoreGlob::Token token;
    token.kind = kind;
    return token;
}

// These tokens may match the empty run, so their next position is live with them.
bool matchesEmpty(Kind kind)
{
    return kind == Kind::star || kind == Kind::globstar || kind == Kind::globstarDirectory;
}

bool inRanges(const IgnoreGlob::Token& token, const Character& c)
{
    // Both ends belong to the range. Clusters compare code point by code point, so a "b" with a
    // combining mark lies between "b" and "c".
    return std::any_of(token.ranges.cbegin(), token.ranges.cend(),
                       [&c](const auto& range) { return range.first <= c && c <= range.second; });
}

}  // namespace

IgnoreGlob::IgnoreGlob(const QString& pattern, bool anchored)
    : m_anchored(anchored)
{
    compile(characters(pattern));
}

std::vector<Character> IgnoreGlob::characters(const QString& text)
{
    std::vector<Character> result;
    // The walk asks for every entry: most names need no boundary analysis.
    if (isPlainAscii(text)) {
        result.reserve(text.size());
        for (QChar c : text)
            result.push_back(Character(1, c.unicode()));
        return result;
    }
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, composed);
    qsizetype start = 0;
    // The finder starts at 0, so its first answer is the end of the first cluster; -1 comes after
    // the last.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QList<uint> points = QStringView(composed).mid(start, end - start).toUcs4();
        result.emplace_back(points.cbegin(), points.cend());
        start = end;
    }
    return result;
}

void IgnoreGlob::compile(const std::vector<Character>& pattern)
{
    std::size_t i = 0;
    while (i < pattern.size()) {
        const Character& c = pattern[i];
        const bool doubleStar = c == kStar && i + 1 < pattern.size() && pattern[i + 1] == kStar;
        if (doubleStar) {
            const bool atComponentStart = i == 0 || pattern[i - 1] == kSlash;
            if (atComponentStart && i + 2 < pattern.size() && pattern[i + 2] == kSlash) {
                m_tokens.push_back(simple(Kind::globstarDirectory));
                i += 3;
                continue;
            }
            // Further stars add nothing to a globstar, so "a***" compiles to just two tokens.
            i += 2;
            while (i < pattern.size() && pattern[i] == kStar)
                ++i;
            m_tokens.push_back(simple(Kind::globstar));
        } else if (c == kStar) {
            m_tokens.push_back(simple(Kind::star));
            ++i;
        } else if (c == U"?") {
            m_tokens.push_back(simple(Kind::anyOne));
            ++i;
        } else if (c == U"[") {
            i = compileSet(pattern, i);
        } else if (c == kBackslash && i + 1 < pattern.size()) {
            // The escaped character loses its special meaning. A backslash at the very end has
            // nothing to escape and becomes a literal below.
            m_tokens.push_back(literal(pattern[i + 1]));
            i += 2;
        } else {
            m_tokens.push_back(literal(c));
            ++i;
        }
    }
}

// Returns where reading goes on. A "[" that opens no set is a literal.
std::size_t IgnoreGlob::compileSet(const std::vector<Character>& pattern, std::size_t open)
{
    const auto close = std::find(pattern.cbegin() + open + 1, pattern.cend(), U"]");
    // Covers an unclosed set and an empty one. Only the "[" is consumed, so "[ab" becomes three
    // literals.
    if (close == pattern.cend() || close == pattern.cbegin() + open + 1) {
        m_tokens.push_back(literal(pattern[open]));
        return open + 1;
    }
    std::vector<Character> body(pattern.cbegin() + open + 1, close);
    Token token = simple(Kind::set);
    std::size_t i = 0;
    // The body cannot be empty here, as "[]" was turned away above. "[!]" leaves a negated set
    // without ranges, which takes any one character except "/".
    if (body.front() == U"!" || body.front() == U"^") {
        token.negated = true;
        i = 1;
    }
    while (i < body.size()) {
        Character member = body[i];
        ++i;
        if (member == kBackslash && i < body.size())
            member = body[i++];
        // A "-" makes a range only between two members in rising order. "[a-]" holds "a" and "-",
        // and "[z-a]" holds the three single characters.
        if (i + 1 < body.size() && body[i] == U"-" && !(body[i + 1] < member)) {
            token.ranges.emplace_back(member, body[i + 1]);
            i += 2;
        } else {
            token.ranges.emplace_back(member, member);
        }
    }
    m_tokens.push_back(std::move(token));
    return std::size_t(close - pattern.cbegin()) + 1;
}

void IgnoreGlob::add(std::vector<bool>& live, Position position) const
{
    // Goes on through tokens that may match nothing: for "*.txt", adding position 0 makes position
    // 1 live too, so ".txt" matches. Callers pass at most m_tokens.size(), the last slot of live.
    live[position] = true;
    while (position < m_tokens.size() && matchesEmpty(m_tokens[position].kind)) {
        ++position;
        live[position] = true;
    }
}

bool IgnoreGlob::matches(const QString& relativePath) const
{
    const std::size_t accepting = m_tokens.size();
    std::vector<bool> live(accepting + 1, false);
    add(live, 0);
    for (const Character& c : characters(relativePath)) {
        const bool slash = c == kSlash;
        std::vector<bool> next(accepting + 1, false);
        for (Position p = 0; p < accepting; ++p) {
            if (!live[p])
                continue;
            const Token& token = m_tokens[p];
            switch (token.kind) {
            case Kind::literal:
                if (c == token.character)
                    add(next, p + 1);
                break;
            case Kind::set:
                // The slash is ruled out before negation is applied; otherwise "[!a]" would match
                // across folders.
                if (!slash && inRanges(token, c) != token.negated)
                    add(next, p + 1);
                break;
            case Kind::anyOne:
                if (!slash)
                    add(next, p + 1);
                break;
            case Kind::star:
                // The star stays live to take more, and add() makes the position after it live
                // again as well.
                if (!slash)
                    add(next, p);
                break;
            case Kind::globstar: add(next, p); break;
            case Kind::globstarDirectory:
                next[p] = true;
                if (slash)
                    add(next, p + 1);
                break;
            }
        }
        // An unanchored pattern starts afresh after each "/", which is how "b" matches "a/b".
        if (!m_anchored && slash)
            add(next, 0);
        // With no live position an anchored pattern can never recover, so the rest of the path
        // need not be read.
        if (m_anchored && std::find(next.cbegin(), next.cend(), true) == next.cend())
            return false;
        live = std::move(next);
    }
    // Acceptance counts only at the end of the path. The accepting position is not carried over to
    // the next character, so "a" does not match "a/b".
    return live[accepting];
}
