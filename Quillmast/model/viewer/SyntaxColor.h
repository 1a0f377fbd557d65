#pragma once

#include <QList>
#include <QtGlobal>

// What a coloured stretch of viewer text is; the view picks the hue.
enum class SyntaxColor : quint8 { keyword, string, comment, number, type, function, preprocessor };

// One stretch of text in one colour, in UTF-16 code units.
struct ColourRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    SyntaxColor color = SyntaxColor::keyword;

    bool operator==(const ColourRun&) const = default;
};

using ColourRuns = QList<ColourRun>;
