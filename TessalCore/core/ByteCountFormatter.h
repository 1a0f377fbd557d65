#pragma once

#include <QtGlobal>

class QString;

// A size as a file list shows it, in decimal units: "0 bytes", "1 byte",
// "999 bytes", "12 KB", "1.2 MB", "1.23 GB". Kilobytes are whole, megabytes
// carry one decimal and larger units two; trailing zero decimals are dropped
// ("10 MB"). A value that would round to 1000 of a unit moves to the next.
// Negative values carry a leading minus sign.
QString formatByteCount(qint64 bytes);

// A memory size in binary units (1 KB = 1024 bytes) with the same digits
// and names: "512 bytes", "4 KB", "1.5 MB", "2.25 GB".
QString formatMemoryByteCount(qint64 bytes);
// The same in kilobytes, megabytes and gigabytes only: "Zero KB" for
// nothing, a few bytes as "1 KB", and terabytes as thousands of gigabytes.
QString formatByteCountKBToGB(qint64 bytes);
