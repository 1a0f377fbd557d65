#pragma once

#include <QString>

class CopySession;
class WrittenFile;
struct stat;

// Copies one file or one symbolic link of a copy, counting it in the copy's
// session. Safe to use from several threads on one session.
class LocalFileCopier
{
public:
    explicit LocalFileCopier(CopySession& session);

    // The stream copy of a regular file (a link to one is followed), with
    // its metadata, to a new file at destination. The file is built under a
    // hidden "replace" sibling and takes its name by a rename that never
    // replaces once whole and its metadata set, so a copy killed midway
    // leaves no part of a file under the name of a whole one (the next
    // copy into the folder tidies the sibling, ReplaceLeftovers). Throws
    // TessalError: notFound(source) when source is missing,
    // permissionDenied(source) when it may not be read,
    // notAFile(source) when it is not a regular file (a FIFO, a socket or a
    // device would block or never end), alreadyExists(destination) when an
    // item is or appears there, permissionDenied(destination) when rights
    // or a missing parent folder keep the file from being made, the other
    // write errors of LocalErrorMapper for the rest, operationCancelled,
    // quotaExceeded for a full disk, and unknown for another failed read,
    // write or close. Whatever failed, nothing of
    // the copy is left.
    void copyFile(const QString& source, const QString& destination) const;

    // Recreates the symbolic link source at destination with the same target
    // text, so a copy never follows a link out of its tree or round a loop.
    // Throws PlatformException.
    void copyLink(const QString& source, const QString& destination) const;

private:
    // Failures name destination: the user never saw the sibling's name.
    void writeContent(int input, const struct stat& status, const QString& source, WrittenFile output,
                      const QString& destination) const;
    static void place(const QString& built, const QString& destination);
    // The sibling to build destination under, or destination itself where
    // no sibling name fits.
    static QString builtPathFor(const QString& destination);

    CopySession& m_session;
};
