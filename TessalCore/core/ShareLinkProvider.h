#pragma once

#include "TessalCore/core/ShareLink.h"

// An optional ability: a provider that makes and revokes share links.
class ShareLinkProvider
{
public:
    virtual ~ShareLinkProvider() = default;
    virtual ShareLink createShareLink(const QString& path, ShareAccessLevel accessLevel) = 0;
    virtual void revokeShareLink(const QString& path) = 0;
};
