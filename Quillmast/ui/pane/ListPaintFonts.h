#pragma once

#include <QFont>

class ListViewSettings;
class Theme;

// The fonts of one pass over a pane's rows, looked up once for the pass: a
// theme's font is searched for among the installed families on each read,
// which costs more than drawing the text it is read for, and a screen of
// rows reads it for every cell.
class ListPaintFonts
{
public:
    ListPaintFonts(const Theme& theme, const ListViewSettings& settings);

    // Names and group titles.
    const QFont& list() const { return m_list; }
    // A group header's count.
    const QFont& listSmaller() const { return m_listSmaller; }
    // A text cell; monospace for sizes, dates and permissions.
    const QFont& text(bool monospace) const { return monospace ? m_monospacedText : m_text; }
    // A retro theme's folder and file markers.
    const QFont& marker() const { return m_marker; }
    // The Git letters.
    const QFont& git() const { return m_git; }

private:
    QFont m_list;
    QFont m_listSmaller;
    QFont m_text;
    QFont m_monospacedText;
    QFont m_marker;
    QFont m_git;
};
