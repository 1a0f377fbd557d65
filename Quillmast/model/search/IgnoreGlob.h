#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

// One gitignore-style pattern, compiled. Characters are user-perceived
// characters (grapheme clusters) compared in canonical composition, so
// "é" typed composed matches "é" stored decomposed; ranges order them by
// Unicode order. Matching is case-sensitive.
class IgnoreGlob
{
public:
    // One grapheme cluster in NFC, as code points: its order is Unicode order.
    using Character = std::u32string;

    struct Token
    {
        enum class Kind {
            // Exactly `character`.
            literal,
            // One character other than "/" in one of `ranges`, or in none when negated.
            set,
            // One character other than "/".
            anyOne,
            // Any run without "/", the empty run included.
            star,
            // Any run, "/" included, the empty run included.
            globstar,
            // Zero or more whole folder names, each with its "/".
            globstarDirectory,
        };
        Kind kind = Kind::literal;
        Character character;
        std::vector<std::pair<Character, Character>> ranges;
        bool negated = false;
    };

    IgnoreGlob(const QString& pattern, bool anchored);

    // Whether a relative path ("/" between components, no leading "/")
    // matches: an anchored pattern the whole path, an unanchored one the
    // whole path or the part after any "/" in it.
    bool matches(const QString& relativePath) const;

    const std::vector<Token>& tokens() const { return m_tokens; }
    bool anchored() const { return m_anchored; }

    static std::vector<Character> characters(const QString& text);

private:
    using Position = std::size_t;

    void compile(const std::vector<Character>& pattern);
    std::size_t compileSet(const std::vector<Character>& pattern, std::size_t open);
    void add(std::vector<bool>& live, Position position) const;

    std::vector<Token> m_tokens;
    bool m_anchored = false;
};
