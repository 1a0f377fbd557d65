#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads the progress that ssh tools print: percentages anywhere in their
// output, and the byte count of sftp's and scp's meter lines.
namespace ProgressMeter {

// One fraction (0...1) for each piece of chunk (split at carriage returns
// and line feeds) that holds a percentage from 0 to 100: the last one of the
// piece. With total above 0, a piece whose meter shows a byte count gives
// that count / total instead. A chunk that is not valid UTF-8 gives none.
QList<double> fractions(const QByteArray& chunk, qint64 total = 0);

// The bytes transferred so far that the last meter in text shows: the number
// after "NN%" and spaces, with an optional K, M, G or T unit (powers of 1024)
// and an optional B. Nothing for text without a meter or a count too large
// for 64 bits once its unit is applied.
std::optional<qint64> meterBytes(const QString& text);

}  // namespace ProgressMeter
