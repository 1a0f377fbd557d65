#pragma once

#include <QString>

class TessalProvider;

// An optional ability: a provider that sets the mode bits of its items by
// its own means (a server's chmod). Blocking; throws the provider's errors.
class ChmodAbility
{
public:
    virtual ~ChmodAbility() = default;
    // The ability of provider, if it has it; the one place that looks.
    static ChmodAbility* of(TessalProvider* provider);
    // Sets the mode bits of path, special bits included; recursive also
    // sets them on everything below a folder.
    virtual void chmod(const QString& path, quint16 permissions, bool recursive) = 0;
};
