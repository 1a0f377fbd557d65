#pragma once

#include <QString>

#include <vector>

class SearchQueryMatcher;

// One place a query matched inside a file's text.
struct ContentMatch
{
    // The match with up to 30 characters each side, "..." where the line
    // goes on, trimmed.
    QString context;
    // 1-based.
    qint64 line = 0;
    // 1-based, in user-perceived characters.
    qint64 column = 0;
};

namespace ContentSearch {

// Every match line by line; collecting stops at the first line that starts
// with 10 or more matches collected. Lines end at each character of the
// newline set, so CR LF counts two.
std::vector<ContentMatch> searchContent(const QString& text, const SearchQueryMatcher& matcher);

}  // namespace ContentSearch
