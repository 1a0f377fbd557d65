#pragma once

#include "TessalCore/core/ShareLink.h"

class TessalProvider;

// An optional ability: a provider whose share links end after a lifetime
// the user chooses. Blocking; throws the provider's errors.
class TimedShareLinkAbility
{
public:
    // The lifetime of a link when the user names none: 24 hours.
    static constexpr qint64 defaultLifetime = 86400;

    virtual ~TimedShareLinkAbility() = default;
    // The ability of provider, if it has it; the one place that looks.
    static TimedShareLinkAbility* of(TessalProvider* provider);
    // A viewer link to path that ends after lifetime seconds at the latest;
    // its expiresAt says when.
    virtual ShareLink createTimedShareLink(const QString& path, double lifetime) = 0;
};
