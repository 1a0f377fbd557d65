#pragma once

#include <QtGlobal>

class PluginBridges;
// JavaScriptCore's JSContextRef and JSObjectRef, so that tests need not see its headers.
struct OpaqueJSContext;
struct OpaqueJSValue;

// "quill.http" of a plug-in holding "network": fetch, get and post. Each
// request runs on a thread pool of the plug-ins' own through an HTTP client
// of their own (http and https only, up to 10 redirects, 60 s idle
// time-out, no cache), which drops the headers that are not on its
// allow-list when a redirect leaves the origin. Each plug-in keeps its own
// cookies in memory while it runs; no other plug-in's request sees them. A method that is not a
// token or a header with a line break is refused before anything is sent; a
// body above 32 MiB is refused with "Response too large" and not read
// further. Results arriving after the plug-in went are dropped. GUI thread only.
namespace PluginHttpBridge {

inline constexpr qint64 maxBodyBytes = 32 * 1024 * 1024;

void install(PluginBridges& bridges, const OpaqueJSContext* ctx, OpaqueJSValue* http);
// Waits until no request or shell command of any plug-in runs; false when
// one still does after milliseconds.
bool waitForRequests(int milliseconds);

}  // namespace PluginHttpBridge
