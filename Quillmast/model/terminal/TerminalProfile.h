#pragma once

#include "Quillmast/model/terminal/TerminalColorScheme.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The colours of a Terminal profile (a ".terminal" property list, binary or
// XML, whose colours are keyed archives of colours) as a colour scheme.
namespace TerminalProfile {

// Larger files are no profile and are not read into memory.
constexpr qsizetype maximumFileSize = 1024 * 1024;

// Nothing unless the bytes are a property list with a dictionary at the
// top. The name is its "name" text, else fallbackName; a colour that is
// missing or does not read takes Classic Green's, the cursor the text's.
std::optional<TerminalColorScheme> scheme(const QByteArray& bytes, const QString& fallbackName);

// The file's scheme; nothing when it cannot be read, is larger than
// maximumFileSize or holds no profile. Blocking: call it off the GUI thread.
std::optional<TerminalColorScheme> imported(const QString& path);

}  // namespace TerminalProfile
