#pragma once

class TessalProvider;

// What the application asks of a provider instead of naming its class. A
// flag that stands for one class holds for that class alone, never for a
// class built on it: a mounted share or a sync folder is not the local disk.
struct ProviderTraits
{
    // The plain local disk itself.
    bool isLocalDisk = false;
    // Its paths are paths on this machine: the local disk and the providers
    // built on it.
    bool usesLocalPaths = false;
    // The inside of an archive file, read through a copy.
    bool isArchive = false;
    // Its items extract to the other pane in one step.
    bool extractsToOtherPane = false;
    // A plug-in's file system, which the application only reads.
    bool isPluginFileSystem = false;
    // A login server that a pane connects again by itself after a drop.
    bool reconnectsAutomatically = false;
    // Keeps every name in exactly the form it was sent; cloud drives,
    // plug-ins and mounted shares settle the form themselves.
    bool keepsNamesAsSent = false;
    // The mode bits of its items can be set.
    bool setsPermissions = false;
    // Packs and unpacks archives on the server itself.
    bool serverSideArchive = false;
    // Makes share links whose lifetime the user chooses.
    bool timedShareLinks = false;
    // An SFTP server: the terminal can open an ssh session with its record.
    bool opensSSHSessions = false;

    bool operator==(const ProviderTraits&) const = default;

    // The provider's traits; none for no provider.
    static ProviderTraits of(const TessalProvider* provider);
};
