#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct ProcessRequest;

// One run of an archive tool, judged the way every archive operation judges
// it: exit status 0 is success, anything else (a start failure, a signal, a
// cancel of the bound transfer token) a failure whose reason is what the
// tool wrote to standard error.
struct ArchiveToolRun
{
    // The exit status; -1 when the tool could not start or a signal ended it.
    int status = -1;
    // Standard error when it is valid UTF-8, or the start failure's
    // description; absent otherwise.
    std::optional<QString> errorText;
    // Standard output, when the request keeps it.
    QByteArray output;
    // The bound transfer token was cancelled while the tool ran.
    bool cancelled = false;

    bool succeeded() const { return status == 0 && !cancelled; }
    // Succeeded, or ended with status 1 having written nothing but these
    // messages, each on its own line after the tool's "name: ".
    bool succeededWithWarnings(const QStringList& harmless) const;
    // The error text, or fallback when there is none.
    QString reason(const QString& fallback) const { return errorText.value_or(fallback); }

    // Runs request through ProcessRunner, in its own session with standard
    // input /dev/null (or the request's bytes) and both outputs drained.
    // Never throws for the tool's sake; blocking, never on the GUI thread.
    static ArchiveToolRun run(const ProcessRequest& request);
};
