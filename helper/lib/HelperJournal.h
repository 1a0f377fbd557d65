#pragma once

#include "helper/lib/HelperAuthoriser.h"

#include <QByteArray>
#include <QCborArray>
#include <QString>

#include <optional>

struct HelperRequest;

// What the helper records of each request it answers, as sudo and polkit
// do for their acts: one line for the journal (whose priority prefix says
// done or refused) with the caller, the operation and its arguments, what
// polkit said and how it ended. Contents show as their size only; bytes
// that could break the line or pass for other text are escaped.
namespace HelperJournal {

// polkit's verdict, or nothing when polkit was not asked.
QString requestLine(pid_t pid, uid_t uid, const HelperRequest& request, std::optional<HelperVerdict> verdict,
                    const QCborArray& reply);
QString refusedLine(pid_t pid, uid_t uid, const HelperRequest& request, HelperVerdict verdict);
QString invalidLine(pid_t pid, uid_t uid, const QString& why);
// Backslashes, quotes, control characters and bytes that are not UTF-8 as
// escapes ("\n", "\xFF"); everything else as it is.
QString escaped(const QByteArray& bytes);

}  // namespace HelperJournal
