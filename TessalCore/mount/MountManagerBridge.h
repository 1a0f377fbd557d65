#pragma once

#include <memory>

class MountManagerProtocol;

// The process-wide holder of the application's mount manager. Until the
// application installs its own, it holds a fallback that refuses every
// request with providerNotAvailable. Thread-safe: providers read it on their
// own threads.
class MountManagerBridge
{
public:
    // The installed manager; a reader that keeps it keeps it alive after a
    // later replacement.
    static std::shared_ptr<MountManagerProtocol> shared();
    // Replaces the installed manager for every later reader.
    static void configure(std::shared_ptr<MountManagerProtocol> manager);
};
