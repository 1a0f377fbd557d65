#pragma once

#include "helper/lib/HelperCallerCheck.h"

#include <sys/types.h>

// The one program the helper serves: a process running the recorded
// executable file, not traced, not dumpable (unless it is root's), and
// mapping only code that root owns and no one else may change. Anything
// else could be made to send requests in the client's name.
class ClientRequirement : public HelperCallerCheck
{
public:
    // Records the executable's device and inode; `isRecorded` tells
    // whether it could.
    explicit ClientRequirement(const QString& clientPath);

    bool isRecorded() const { return m_recorded; }
    QString refusal(const HelperPeer& peer) const override;

private:
    QString mappedCodeRefusal(pid_t pid) const;

    QString m_clientPath;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_recorded = false;
};
