#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How one side of a diff can be written back: in the encoding and with the
// line ending it was read with, or not at all (and why, when it is known).
struct DiffFileFormat
{
    // The encoding's name as QStringConverter knows it ("UTF-8",
    // "UTF-16LE", "UTF-16BE", "windows-1252"); present only when writing
    // the text back with lineEnding gives the file's bytes exactly.
    std::optional<QByteArray> encoding;
    QString lineEnding = QStringLiteral("\n");
    // Why the side can't be saved, shown after the file's name.
    std::optional<QString> note;

    bool canSave() const { return encoding.has_value(); }
    // Can't be saved, with no reason given: the committed side of a Git diff.
    static const DiffFileFormat& readOnly();

    bool operator==(const DiffFileFormat&) const = default;
};
