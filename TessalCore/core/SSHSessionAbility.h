#pragma once

class TessalProvider;
struct SFTPConnectionConfig;

// An optional ability: a server that an ssh session can reach with the
// record the provider connected with.
class SSHSessionAbility
{
public:
    virtual ~SSHSessionAbility() = default;
    // The ability of provider, if it has it; the one place that looks.
    static const SSHSessionAbility* of(const TessalProvider* provider);
    // The host, port, user and key the provider connects with.
    virtual SFTPConnectionConfig connectionConfig() const = 0;
};
