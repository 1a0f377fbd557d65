/*
 * Maps Git states to and from their raw texts, badges and ranks, and derives a state from
 * porcelain letters. mergeGitStatus() relies on priority() to fold several states into one.
 */
#include "Quillmast/model/git/GitStatus.h"

#include <ostream>

QString toRaw(GitStatus status)
{
    switch (status) {
    case GitStatus::modified: return QStringLiteral("modified");
    case GitStatus::added: return QStringLiteral("added");
    case GitStatus::deleted: return QStringLiteral("deleted");
    case GitStatus::untracked: return QStringLiteral("untracked");
    case GitStatus::conflicted: return QStringLiteral("conflicted");
    }
    return {};
}

std::optional<GitStatus> gitStatusFromRaw(const QString& raw)
{
    // Searches through toRaw(), so the texts exist in one place only; a new state must join this
    // list to be readable. The match is case-sensitive.
    for (const GitStatus status : {GitStatus::modified, GitStatus::added, GitStatus::deleted,
                                   GitStatus::untracked, GitStatus::conflicted}) {
        if (toRaw(status) == raw)
            return status;
    }
    return std::nullopt;
}

QString badgeText(GitStatus status)
{
    switch (status) {
    case GitStatus::modified: return QStringLiteral("M");
    case GitStatus::added: return QStringLiteral("A");
    case GitStatus::deleted: return QStringLiteral("D");
    case GitStatus::untracked: return QStringLiteral("?");
    case GitStatus::conflicted: return QStringLiteral("!");
    }
    return {};
}

int priority(GitStatus status)
{
    // Only the order matters: conflicted, deleted, modified, added, untracked, from high to low.
    switch (status) {
    case GitStatus::modified: return 3;
    case GitStatus::added: return 2;
    case GitStatus::deleted: return 4;
    case GitStatus::untracked: return 1;
    case GitStatus::conflicted: return 5;
    }
    return 0;
}

std::optional<GitStatus> gitStatusFromLetters(QChar x, QChar y)
{
    const auto either = [x, y](char letter) { return x == QLatin1Char(letter) || y == QLatin1Char(letter); };
    const auto both = [x, y](char letter) { return x == QLatin1Char(letter) && y == QLatin1Char(letter); };
    // The order of these tests decides mixed pairs. "AA" and "DD" must be caught as conflicts
    // before the single-letter tests; "AM" is modified because M comes before A, "AD" is added,
    // and "RD" is deleted because D comes before R.
    if (both('?'))
        return GitStatus::untracked;
    if (either('U') || both('A') || both('D'))
        return GitStatus::conflicted;
    if (either('M'))
        return GitStatus::modified;
    if (either('A'))
        return GitStatus::added;
    if (either('D'))
        return GitStatus::deleted;
    if (either('R') || either('C'))
        return GitStatus::modified;
    return std::nullopt;
}

GitStatus mergeGitStatus(std::optional<GitStatus> current, GitStatus next)
{
    // Without a current state the next one is taken, so a fold can start from none.
    if (!current || priority(next) > priority(*current))
        return next;
    return *current;
}

void PrintTo(GitStatus status, std::ostream* os)
{
    *os << toRaw(status).toStdString();
}
