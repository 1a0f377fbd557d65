#pragma once

#include <QString>

#include <optional>

// How the library has a share mounted: the application implements it and
// installs it through MountManagerBridge. Every operation blocks, is called
// from worker threads and may be called from several at once. A failure is
// an exception whose what() is the user's message in UTF-8 (a TessalError
// counts by its errorDescription()).
class MountManagerProtocol
{
public:
    virtual ~MountManagerProtocol() = default;

    // The absolute path of the folder on which the share is mounted.
    // encryption is the option word ("sessionencrypt", "shareencrypt") or
    // none; additionalOptions the user's comma-separated words as typed.
    virtual QString mountSMB(const QString& host, const QString& share, const QString& username,
                             const std::optional<QString>& password, const std::optional<QString>& domain,
                             bool softMount, bool disableCache, const std::optional<QString>& encryption,
                             const std::optional<QString>& additionalOptions)
        = 0;
    virtual QString mountAFP(const QString& host, const QString& volume, const QString& username,
                             const std::optional<QString>& password)
        = 0;
    // transportProtocol is "tcp" or "udp"; timeout in tenths of a second,
    // deadTimeout in seconds.
    virtual QString mountNFS(const QString& host, const QString& exportPath, std::optional<int> nfsVersion,
                             bool readOnly, bool softMount, bool interruptible,
                             const QString& transportProtocol, std::optional<int> timeout,
                             std::optional<int> deadTimeout, const std::optional<QString>& additionalOptions)
        = 0;
    // mountPoint is a path one of the mount operations returned, possibly
    // with its links resolved.
    virtual void unmount(const QString& mountPoint) = 0;
};
