#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// Splits the output of fd ("--print0": path NUL, ...) or rg ("--null":
// path NUL line ":" text LF, ...) into records as pieces of it arrive, a
// record only once it is complete; what is left when the output ends is a
// last record. The path is read up to its NUL whole, line breaks included.
class ToolOutputRecords
{
public:
    enum class Form { paths, matchingLines };

    struct Record
    {
        QByteArray path;
        // After the path's NUL up to the line feed; matching lines only.
        QByteArray rest;
    };

    explicit ToolOutputRecords(Form form)
        : m_form(form)
    {
    }

    // The records the piece completes.
    std::vector<Record> feed(QByteArrayView piece);
    // The record left unfinished at the end of the output, if any.
    std::optional<Record> finish();

private:
    // The length of the record at the start of bytes, or -1 while it is incomplete.
    qsizetype take(QByteArrayView bytes, bool atEnd, std::vector<Record>& into) const;

    const Form m_form;
    QByteArray m_pending;
};
