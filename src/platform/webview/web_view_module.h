// The WebKit adapter as a module of its own: the viewer loads it when the
// first web panel opens, so the browser engine's libraries (about two thirds
// of the viewer's shared libraries) are neither loaded nor bound at start.
// The module is the build's own file beside the executable, never a path
// from a story or a server.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/webview/web_view.h"

namespace platform {

using WebViewServiceResult = base::Result<std::shared_ptr<WebViewService>>;

// The address prefixes no page may reach, asked for at each request (the
// signed-in server's API is known only after the sign-in).
using RefusedPrefixes = std::function<std::vector<std::string>()>;

// The module's one entry: fills `out` with make_webkit_web_view_service()'s
// result for those refused prefixes.
inline constexpr const char* kWebViewModuleEntry = "viewer360_make_web_view_service";
using WebViewModuleEntry = void (*)(WebViewServiceResult* out, const RefusedPrefixes* refused);

// The module's file name, as the build leaves it beside the viewer.
inline constexpr const char* kWebViewModuleName = "viewer360_webkit.so";

// Loads the module at `path` (it stays loaded for the process: the views it
// makes run its code) and makes its service. Fails with NotFound when the
// file is missing, Unsupported when it does not load or has no entry, or
// with the service's own error.
WebViewServiceResult load_web_view_module(const std::string& path, RefusedPrefixes refused = {});

}  // namespace platform
