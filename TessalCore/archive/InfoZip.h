#pragma once

#include <QString>

// The rules of the Info-ZIP tools (zipinfo, unzip) for the names they are given.
namespace InfoZip {

// The path as a literal for zipinfo and unzip: "[", "*" and "?" are
// bracketed ("[[]", "[*]", "[?]") so they match only themselves, and a
// leading "-" is written "[-]" so the name cannot pass for an option.
QString literal(const QString& path);

}  // namespace InfoZip
