/*
 * Works out how one edit of the tag field applies to several files whose tags differ. The
 * constructor reduces their lists to a union and an intersection, which stay fixed from then on.
 * toggleState() and toggle() judge the field's tokens against both and against the names forced
 * onto all files, and transform() turns the outcome into a function to run on each file's list.
 */
#include "Quillmast/model/tags/TagEditSession.h"

#include <QRegularExpression>

TagEditSession::TagEditSession(const QList<QStringList>& tagLists)
{
    for (qsizetype i = 0; i < tagLists.size(); ++i) {
        const QStringList& tags = tagLists.at(i);
        for (const QString& tag : tags) {
            if (!m_initialUnion.contains(tag))
                m_initialUnion.append(tag);
        }
        const QSet<QString> carried(tags.begin(), tags.end());
        // The first list seeds the intersection; intersecting with the initially empty set would
        // leave it empty for good.
        if (i == 0)
            m_initialCommon = carried;
        else
            m_initialCommon.intersect(carried);
    }
}

QStringList TagEditSession::currentTokens(const QStringList& fieldItems)
{
    QStringList tokens;
    for (const QString& item : fieldItems) {
        const QString token = item.trimmed();
        if (!token.isEmpty() && !tokens.contains(token))
            tokens.append(token);
    }
    return tokens;
}

TagEditSession::Typed TagEditSession::splitTyped(const QString& text)
{
    static const QRegularExpression separators(
        QStringLiteral("[,\\n\\r\\x{2028}\\x{2029}\\x{85}\\x{0B}\\x{0C}]"));
    QStringList pieces = text.split(separators);
    Typed typed;
    // split() returns at least one piece, so takeLast() is valid even for empty text. "red,
    // blue,gr" gives red and blue as finished and "gr" as the rest, which stays untrimmed.
    typed.rest = pieces.takeLast();
    for (const QString& piece : std::as_const(pieces)) {
        const QString token = piece.trimmed();
        if (!token.isEmpty())
            typed.finished.append(token);
    }
    return typed;
}

TagEditSession::Toggle TagEditSession::toggleState(const QString& name, const QStringList& tokens) const
{
    if (!tokens.contains(name))
        return Toggle::off;
    if (m_initialCommon.contains(name) || m_forceAll.contains(name))
        return Toggle::on;
    return m_initialUnion.contains(name) ? Toggle::mixed : Toggle::on;
}

// For a tag only some files carry, the first click forces it, the second takes it out of the field
// and the third puts it back forced, so clicking never returns it to mixed.
QStringList TagEditSession::toggle(const QString& name, const QStringList& tokens)
{
    QStringList result = tokens;
    switch (toggleState(name, tokens)) {
    case Toggle::mixed: m_forceAll.insert(name); break;
    case Toggle::on:
        result.removeAll(name);
        m_forceAll.remove(name);
        break;
    case Toggle::off:
        result.append(name);
        if (m_initialUnion.contains(name))
            m_forceAll.insert(name);
        break;
    }
    return result;
}

QStringList TagEditSession::completions(const QString& typed, const QStringList& tokens,
                                        const QStringList& knownTags)
{
    QStringList offered;
    for (const QString& name : knownTags) {
        if (!tokens.contains(name) && name.startsWith(typed, Qt::CaseInsensitive))
            offered.append(name);
    }
    return offered;
}

FinderTags::Transform TagEditSession::transform(const QStringList& tokens) const
{
    QSet<QString> removed;
    for (const QString& name : m_initialUnion) {
        if (!tokens.contains(name))
            removed.insert(name);
    }
    QStringList additions;
    for (const QString& token : tokens) {
        // A kept name that only some files carry and nobody forced lands in neither set, so each
        // file's own list decides.
        if (!m_initialUnion.contains(token) || m_forceAll.contains(token))
            additions.append(token);
    }
    // Both sets are captured by value, so the function does not depend on the session staying
    // alive.
    return [removed, additions](const QStringList& current) {
        QStringList result;
        for (const QString& name : current) {
            if (!removed.contains(name))
                result.append(name);
        }
        for (const QString& name : additions) {
            if (!result.contains(name))
                result.append(name);
        }
        return result;
    };
}
