#pragma once

#include "TessalCore/core/FileTransferRequest.h"

#include <QString>

class TessalProvider;

// An optional ability: a server that sends a file straight to another
// server (or relays it through this machine's memory), never staging it on
// this disk. Blocking; under the thread's transfer binding.
class PeerCopyAbility
{
public:
    virtual ~PeerCopyAbility() = default;

    // Whether files can go from here to peer this way now.
    virtual bool copiesTo(const TessalProvider& peer) const = 0;
    // One file from path here to peerPath on peer, replacing what is there.
    // False, having sent nothing, when the two cannot (any more).
    virtual bool copyTo(const QString& path, TessalProvider& peer, const QString& peerPath,
                        const FileTransferRequest& request)
        = 0;
};

// The provider's peer copy ability, or null.
PeerCopyAbility* peerCopyAbility(TessalProvider& provider);
