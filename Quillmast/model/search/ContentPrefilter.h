#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A test on the bytes of a plain text file that rules out, before any
// decoding, a file in which the query cannot match: for a query of ASCII
// characters taken as text, a file of ASCII bytes only that does not hold
// it (in either case where the search ignores case). A byte outside ASCII
// may decode or fold to the query's characters (a ligature, a Kelvin sign,
// an accent a search ignores), so such a file stays a candidate; a regular
// expression or a query outside ASCII rules nothing out.
class ContentPrefilter
{
public:
    ContentPrefilter(const QString& query, bool caseSensitive, bool isPattern);

    bool mayMatch(QByteArrayView bytes) const;

private:
    // Lower case where the search ignores case; empty: rules nothing out.
    QByteArray m_query;
    bool m_caseSensitive;
};
