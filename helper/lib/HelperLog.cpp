#include "helper/lib/HelperLog.h"

#include <cstdio>

void HelperLog::write(const QString& line)
{
    // One call per line keeps lines of different connections whole.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
