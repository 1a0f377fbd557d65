#pragma once

#include "Quillmast/model/tags/FinderTags.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the tags editor decides, given the tags of the edited files as they
// were when it opened and the tokens the user has in the field now.
//
// A colour toggle is on when every file carries the tag or the tag is new
// to all of them, mixed while only some carry it (then Apply leaves it as
// each file has it), and off when the field lacks it. Turning a mixed toggle
// on forces the tag onto every file; a tag without a colour toggle cannot
// be forced, so retyping it leaves it as each file has it.
class TagEditSession
{
public:
    enum class Toggle { off, on, mixed };

    // One list per file, in the order of the files.
    explicit TagEditSession(const QList<QStringList>& tagLists);

    // Every tag of any file, each once, in order of first appearance.
    const QStringList& initialUnion() const { return m_initialUnion; }
    // The tags every file carries.
    const QSet<QString>& initialCommon() const { return m_initialCommon; }

    // The field's items trimmed, without empty ones, each once.
    static QStringList currentTokens(const QStringList& fieldItems);

    struct Typed
    {
        // Trimmed, none empty, none holding a comma or a line break.
        QStringList finished;
        // What follows the last comma or line break: still being typed.
        QString rest;
    };
    // Text typed or pasted into the field. A comma or a line break ends a
    // tag: a line feed inside a name would cut its stored entry in two.
    static Typed splitTyped(const QString& text);

    Toggle toggleState(const QString& name, const QStringList& tokens) const;
    // A click on the toggle of name; returns the field's new tokens.
    QStringList toggle(const QString& name, const QStringList& tokens);

    // The names to offer for typed text: the known tags that begin with it,
    // ignoring case, and are not in the field yet.
    static QStringList completions(const QString& typed, const QStringList& tokens,
                                   const QStringList& knownTags);

    // What Apply does to each file's own list: drops the removed tags, keeps
    // the rest in its order, then appends the additions it lacks.
    FinderTags::Transform transform(const QStringList& tokens) const;

private:
    QStringList m_initialUnion;
    QSet<QString> m_initialCommon;
    QSet<QString> m_forceAll;
};
