#pragma once

#include <QString>

// The helper's log: lines on standard error, which the journal keeps.
namespace HelperLog {

void write(const QString& line);

}  // namespace HelperLog
