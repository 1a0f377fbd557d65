#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The mount option words a user typed as one comma-separated text.
class MountOptionWords
{
public:
    // The pieces between commas, empty pieces skipped, each trimmed of
    // blanks and tabs at both ends; a piece of blanks only gives an empty
    // word. Nothing for an absent or empty text.
    static QStringList split(const std::optional<QString>& text);
    // text without horizontal white space at either end; line breaks stay.
    static QString trimmed(const QString& text);
};
