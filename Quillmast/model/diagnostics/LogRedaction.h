#pragma once

#include <QSet>
#include <QString>

// What leaves the machine with a diagnostic log: the account name is always
// cut from home-folder paths; unless the user allows names, every file and
// folder name and every host becomes a short anonymous token, the same
// within one text and different in the next. Folder names that say only
// where something is (structuralNames()) stay readable.
//
// It relies on the log's own conventions, not on its line format: paths
// follow a blank, "=", "(", "[" or a quote; bare names stand between curly
// double quotes; hosts appear in URLs, as user@host, as IPv4 addresses or
// after "host"/"hostname".
class LogRedaction
{
public:
    // The account name cut from paths of the home folder home (its last
    // component), both under "/Users/" and under home's own parent folder.
    // Plain substring replacements: "/home/bob" also cuts "/home/bobby".
    static QString anonymize(const QString& text, const QString& home);

    // Names and hosts replaced by tokens, with a fresh salt per call.
    static QString redactPaths(const QString& text);

    // The path components that stay as they are; exact and case-sensitive.
    static const QSet<QString>& structuralNames();
};
