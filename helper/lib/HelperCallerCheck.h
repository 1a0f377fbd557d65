#pragma once

#include <QString>

struct HelperPeer;

// Decides whether a process may talk to the helper at all. Asked at accept
// and again for every record it sends.
class HelperCallerCheck
{
public:
    virtual ~HelperCallerCheck() = default;
    // Why the peer is refused; empty when it is admitted.
    virtual QString refusal(const HelperPeer& peer) const = 0;
};
