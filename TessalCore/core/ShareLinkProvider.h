#pragma once

#include "TessalCore/core/ShareLink.h"

class TessalProvider;

// An optional ability: a provider that makes and revokes share links.
class ShareLinkProvider
{
public:
    virtual ~ShareLinkProvider() = default;
    // The ability of provider, if it has it; the one place that looks.
    static ShareLinkProvider* of(TessalProvider* provider);
    virtual ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel) = 0;
    virtual void revokeShareLink(const QString& path) = 0;
};
