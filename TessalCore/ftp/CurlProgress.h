#pragma once

#include <QByteArray>
#include <QList>

// Reads curl's progress bar ("#####   45.3%"): one fraction (0...1, larger
// percentages capped) for each piece of chunk between carriage returns and
// line feeds that holds a decimal number followed by "%". A chunk that is
// not valid UTF-8 gives none.
namespace CurlProgress {

QList<double> fractions(const QByteArray& chunk);

}  // namespace CurlProgress
