#pragma once

#include <QString>

class CopySession;

// Copies one file or one symbolic link of a copy, counting it in the copy's
// session. Safe to use from several threads on one session.
class LocalFileCopier
{
public:
    explicit LocalFileCopier(CopySession& session);

    // The stream copy of a regular file (a link to one is followed), with
    // its metadata. Creates or empties destination, never following a link
    // there. Throws TessalError: notFound(source) when source is missing,
    // permissionDenied(source) when it may not be read, notAFile(source)
    // when it is not a regular file (a FIFO, a socket or a device would
    // block or never end), permissionDenied(destination) when destination
    // cannot be opened for writing,
    // operationCancelled, and unknown for a failed read, write or close.
    // A partly written destination stays for the caller to judge.
    void copyFile(const QString& source, const QString& destination) const;

    // Recreates the symbolic link source at destination with the same target
    // text, so a copy never follows a link out of its tree or round a loop.
    // Throws PlatformException.
    void copyLink(const QString& source, const QString& destination) const;

private:
    CopySession& m_session;
};
