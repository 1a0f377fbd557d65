#pragma once

class QString;

// Compares names as people sort them: case-insensitively, with runs of digits
// by their numeric value ("file2" before "file10"), in the user's locale.
// Negative, zero or positive like strcmp. Safe from any thread.
int naturalCompare(const QString& a, const QString& b);
