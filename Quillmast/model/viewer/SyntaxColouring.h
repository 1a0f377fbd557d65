#pragma once

#include "Quillmast/model/viewer/SyntaxColor.h"

#include <QString>

// Colours viewer text by the file name's extension with fixed pattern rules
// per kind of file (C-like, JSON, XML, shell, Markdown); other files stay
// plain. Rules apply in order and a later rule's colour wins where matches
// meet. The patterns are compiled once; thread-safe.
class SyntaxColouring
{
public:
    enum class RuleSet { none, cLike, json, xml, shell, markdown };

    static RuleSet ruleSetFor(const QString& fileName);
    // The runs of text, sorted and apart, in the colours its rules give it.
    static ColourRuns colour(const QString& text, RuleSet rules);
    static ColourRuns colour(const QString& text, const QString& fileName)
    {
        return colour(text, ruleSetFor(fileName));
    }
};
